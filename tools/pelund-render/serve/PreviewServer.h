// The live preview: an HTTP server on one address that serves the page and renders each
// change of its controls through the plug-in session, as the command line would.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Options.h"
#include "PluginSession.h"

namespace pelund::render::serve {

// What one server holds at most at a time; beyond them a request is refused with a reason.
struct ServeLimits {
  int openConnections = 64;
  int requestsInFlight = 32;
  std::size_t bodyBytes = 0;  // a dropped file's; 0: the frame memory limit, at most 1 GiB
};

class PreviewServer {
 public:
  // Binds options.listen at options.port (0: a free port). Throws BadInput when the folder
  // is missing or the address cannot be bound.
  PreviewServer(const Options& options, PluginSession& session, const std::filesystem::path& defaultPlugin,
                ServeLimits limits = {});
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  // The address to open, token included.
  std::string pageAddress() const;
  // Serves until stop() is called, from any thread.
  void run();
  void stop();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Serves until SIGINT, SIGTERM or SIGHUP, having printed the address on one line.
void Serve(const Options& options, PluginSession& session, const std::filesystem::path& defaultPlugin);

}  // namespace pelund::render::serve
