#include "PreviewServer.h"

#include <httplib.h>
#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "AccessRules.h"
#include "Controls.h"
#include "DroppedImages.h"
#include "Errors.h"
#include "FrameLoop.h"
#include "FramePlan.h"
#include "FrameSequence.h"
#include "ImageIo.h"
#include "Interruption.h"
#include "LayerCache.h"
#include "PageFiles.h"
#include "PixelBundle.h"
#include "PreviewRequest.h"
#include "ServedFolder.h"

namespace pelund::render::serve {
namespace {

using httplib::Request;
using httplib::Response;

constexpr int THUMBNAIL_SIDE = 96;
constexpr std::size_t CACHED_FILES = 6;
constexpr std::size_t MOST_CLIENTS = 1000;
constexpr std::size_t MOST_CLIENT_ID = 64;
constexpr time_t READ_TIMEOUT_SECONDS = 10;
// Threads beyond the connection limit answer the connections over it, quickly.
constexpr int REFUSING_THREADS = 4;

// An older request of a client that sent a newer one before it was rendered.
struct Superseded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Fail(Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(OneLine(reason) + "\n", "text/plain; charset=utf-8");
}

// For the library's own refusals, which come without a text.
std::string Reason(int status) {
  switch (status) {
    case 400:
      return "malformed request";
    case 404:
      return "no such page";
    case 405:
      return "method not allowed here";
    case 413:
      return "request body too large";
    case 414:
      return "request line too long";
    case 416:
      return "range not satisfiable";
    default:
      return "refused";
  }
}

thread_local bool overConnectionLimit = false;

// Runs each connection on a thread of its own up to the limit; those over it still get a
// thread, to be told so and closed.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  explicit ConnectionQueue(int limit) : limit_(limit), pool_(static_cast<std::size_t>(limit + REFUSING_THREADS)) {}
  void enqueue(std::function<void()> fn) override {
    const bool over = open_.fetch_add(1) >= limit_;
    pool_.enqueue([this, fn = std::move(fn), over] {
      overConnectionLimit = over;
      fn();
      overConnectionLimit = false;
      open_.fetch_sub(1);
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  int limit_;
  std::atomic<int> open_{0};
  httplib::ThreadPool pool_;
};

// A file larger than the frame's memory limit could not be rendered within it anyway.
std::size_t DroppedFileLimit(const Options& options) {
  constexpr std::uint64_t MOST = std::uint64_t{1} << 30U;
  return static_cast<std::size_t>(std::min(FrameMemoryLimit(options), MOST));
}

std::vector<std::string> FixedArguments(const Options& options, const std::filesystem::path& defaultPlugin) {
  std::vector<std::string> fixed;
  if (options.plugin != defaultPlugin) fixed.insert(fixed.end(), {"--plugin", options.plugin.string()});
  if (options.linear) fixed.emplace_back("--linear");
  if (options.maxMemoryBytes) fixed.insert(fixed.end(), {"--max-memory", std::to_string(*options.maxMemoryBytes)});
  return fixed;
}

}  // namespace

struct PreviewServer::State {
  State(const Options& options, PluginSession& session, const std::filesystem::path& defaultPlugin, ServeLimits limits)
      : options(options),
        session(session),
        folder(*options.serveDir),
        arguments{FixedArguments(options, defaultPlugin), defaultPlugin},
        limits(limits) {}

  Options options;
  PluginSession& session;
  std::mutex sessionMutex;  // one render or UI update at a time
  ServedFolder folder;
  ServerArguments arguments;
  ServeLimits limits;
  LayerCache cache{CACHED_FILES};
  std::atomic<int> inFlight{0};
  std::mutex newestMutex;
  std::map<std::string, std::uint64_t> newest;  // by client, its latest request's number
  std::optional<AccessRules> rules;
  httplib::Server server;

  using Handler = std::function<void(const Request&, Response&)>;
  Handler guarded(Handler handler);
  void route();
  void checkAccess();

  // A render request's place in its client's order; throws Superseded once a newer one came.
  struct Order {
    std::string client;
    std::uint64_t seq = 0;
  };
  Order noteOrder(const Request& req);
  void checkNewest(const Order& order);

  DecodedFrame decode(const PreviewRequest& request);
};

PreviewServer::State::Handler PreviewServer::State::guarded(Handler handler) {
  return [this, handler = std::move(handler)](const Request& req, Response& res) {
    struct Slot {
      std::atomic<int>& count;
      explicit Slot(std::atomic<int>& c) : count(c) { count.fetch_add(1); }
      ~Slot() { count.fetch_sub(1); }
      Slot(const Slot&) = delete;
      Slot& operator=(const Slot&) = delete;
    } slot(inFlight);
    if (inFlight.load() > limits.requestsInFlight) return Fail(res, 503, "too many requests in flight; try again");
    try {
      handler(req, res);
    } catch (const BadInput& error) {
      Fail(res, 400, error.what());
    } catch (const Superseded& error) {
      Fail(res, 409, error.what());
    } catch (const std::bad_alloc&) {
      Fail(res, 503, "out of memory");
    } catch (const std::exception& error) {
      Fail(res, 500, error.what());
    }
  };
}

PreviewServer::State::Order PreviewServer::State::noteOrder(const Request& req) {
  Order order{req.get_param_value("client"), 0};
  if (order.client.size() > MOST_CLIENT_ID) throw BadInput("field 'client': longer than 64 characters");
  const std::string seq = req.get_param_value("seq");
  if (!seq.empty()) {
    try {
      std::size_t end = 0;
      order.seq = std::stoull(seq, &end);
      if (end != seq.size()) throw std::invalid_argument(seq);
    } catch (const std::logic_error&) {
      throw BadInput("field 'seq': not a request number");
    }
  }
  if (order.client.empty()) return order;
  const std::lock_guard lock(newestMutex);
  if (newest.size() >= MOST_CLIENTS && newest.count(order.client) == 0) newest.clear();
  std::uint64_t& latest = newest[order.client];
  latest = std::max(latest, order.seq);
  return order;
}

void PreviewServer::State::checkNewest(const Order& order) {
  if (order.client.empty()) return;
  const std::lock_guard lock(newestMutex);
  if (newest[order.client] > order.seq) throw Superseded("superseded by a newer request of the same page");
}

DecodedFrame PreviewServer::State::decode(const PreviewRequest& request) {
  const NegotiateOutput negotiate = Negotiator(request.options, session);
  const FrameFiles files = PlanOneFrame(request.options, request.frame, [&](const FrameShape& shape, int frame) {
    const std::lock_guard lock(sessionMutex);
    return negotiate(shape, frame);
  });
  folder.checkInside(files.input, "input");
  folder.checkInside(files.original, "original");
  return {cache.get(files.input, "--input", request.options.inputLayer),
          cache.get(files.original, "--original", request.options.originalLayer)};
}

void PreviewServer::State::checkAccess() {
  server.set_pre_routing_handler([this](const Request& req, Response& res) {
    if (overConnectionLimit) {
      Fail(res, 503, "too many open connections; try again");
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    for (const char* header : {"Host", "Origin"})
      if (req.get_header_value_count(header) > 1) {
        Fail(res, 400, std::string("more than one ") + header + " header");
        return httplib::Server::HandlerResponse::Handled;
      }
    if (req.get_param_value_count("token") > 1) {
      Fail(res, 400, "more than one token");
      return httplib::Server::HandlerResponse::Handled;
    }
    const auto header = [&req](const char* name) -> std::optional<std::string> {
      if (!req.has_header(name)) return std::nullopt;
      return req.get_header_value(name);
    };
    std::optional<std::string> token;
    if (req.has_param("token")) token = req.get_param_value("token");
    if (const auto why = rules->refusal(header("Host"), header("Origin"), token)) {
      Fail(res, 403, *why);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The library's own refusals (a malformed request line, a body too large) get a reason too.
  server.set_error_handler([](const Request& /*req*/, Response& res) {
    if (res.body.empty()) Fail(res, res.status, Reason(res.status));
  });
}

void PreviewServer::State::route() {
  for (const PageFile& file : PageFiles()) {
    const std::string path = file.path == "/index.html" ? "/" : std::string(file.path);
    server.Get(path, guarded([this, &file](const Request& /*req*/, Response& res) {
                 std::string text(file.text);
                 for (std::size_t at = text.find(TOKEN_PLACEHOLDER); at != std::string::npos;
                      at = text.find(TOKEN_PLACEHOLDER, at))
                   text.replace(at, TOKEN_PLACEHOLDER.size(), rules->token());
                 res.set_content(text, std::string(file.contentType));
               }));
  }
  server.Get("/api/controls", guarded([this](const Request& /*req*/, Response& res) {
               res.set_content(ControlsJson(session, options), "application/json");
             }));
  server.Get("/api/files", guarded([this](const Request& /*req*/, Response& res) {
               JsonList list = JsonArray();
               for (const ListedImage& image : folder.list()) {
                 JsonList frames = JsonArray();
                 for (const int frame : image.frames) frames.add(std::to_string(frame));
                 list.add(JsonObject().add("name", JsonText(image.name)).add("frames", frames.text()).text());
               }
               res.set_content(
                   JsonObject().add("folder", JsonText(folder.root().string())).add("files", list.text()).text(),
                   "application/json");
             }));
  server.Get("/api/ui", guarded([this](const Request& req, Response& res) {
               const EffectSettings settings = ReadSettings(req.params, session);
               const std::lock_guard lock(sessionMutex);
               res.set_content(UiStateJson(session, settings), "application/json");
             }));
  server.Get("/api/thumb", guarded([this](const Request& req, Response& res) {
               if (req.get_param_value_count("file") != 1) throw BadInput("field 'file': give it once");
               const std::string name = req.get_param_value("file");
               const std::string file = FileForFrame(
                   folder.pathOf(name, "file").string(),
                   req.has_param("frame") ? ParseFrameField("frame", req.get_param_value("frame")) : 0, "file");
               const ImageHeader header = CheckReadableImage(file, "file");
               CheckImageBounds(header, file, "file");
               folder.checkInside(file, "file");
               const simhost::Image thumb = Thumbnail(*cache.get(file, "file"), THUMBNAIL_SIDE);
               const NamedImage images[] = {{"thumbnail", &thumb}};
               res.set_content(PixelBundle(JsonObject(), images), "application/octet-stream");
             }));
  server.Get("/api/layers", guarded([this](const Request& req, Response& res) {
               const PreviewRequest request = ReadPreviewRequest(req.params, folder, session, arguments);
               const Layers layers = PlaceDecodedFrame(request.options, decode(request));
               const NamedImage images[] = {{"input", &layers.input}, {"original", &*layers.original}};
               res.set_content(PixelBundle(JsonObject(), images), "application/octet-stream");
             }));
  server.Get("/api/render", guarded([this](const Request& req, Response& res) {
               const Order order = noteOrder(req);
               const PreviewRequest request = ReadPreviewRequest(req.params, folder, session, arguments);
               DecodedFrame frame = decode(request);
               const EffectSettings settings = ResolveSettings(request.options, session);
               const std::lock_guard lock(sessionMutex);
               checkNewest(order);
               const auto start = std::chrono::steady_clock::now();
               const simhost::Image result =
                   RenderDecodedFrame(request.options, session, std::move(frame), request.frame, settings);
               const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
               const NamedImage images[] = {{"result", &result}};
               JsonList header = JsonObject()
                                     .add("seq", std::to_string(order.seq))
                                     .add("command", JsonText(CommandLineText(request.arguments)))
                                     .add("renderMs", JsonNumber(took.count()))
                                     .add("ui", UiStateJson(session, settings));
               res.set_content(PixelBundle(std::move(header), images), "application/octet-stream");
             }));
  server.Post("/api/drop", guarded([this](const Request& req, Response& res) {
                if (req.get_param_value_count("name") != 1) throw BadInput("field 'name': give it once");
                const std::string kept = KeepDroppedImage(folder, req.get_param_value("name"), req.body);
                res.set_content(JsonObject().add("name", JsonText(kept)).text(), "application/json");
              }));
  server.Post("/api/save", guarded([this](const Request& req, Response& res) {
                const PreviewRequest request = ReadPreviewRequest(req.params, folder, session, arguments);
                decode(request);  // the inputs inside the folder, before anything is written
                const std::lock_guard lock(sessionMutex);
                RenderImages(request.options, session);
                const std::string saved = FileForFrame(*request.options.output, request.frame, "-o");
                res.set_content(JsonObject()
                                    .add("saved", JsonText(saved))
                                    .add("command", JsonText(CommandLineText(request.arguments)))
                                    .text(),
                                "application/json");
              }));
}

PreviewServer::PreviewServer(const Options& options, PluginSession& session, const std::filesystem::path& defaultPlugin,
                             ServeLimits limits)
    : state_(std::make_unique<State>(options, session, defaultPlugin, limits)) {
  httplib::Server& server = state_->server;
  server.new_task_queue = [limit = limits.openConnections] { return new ConnectionQueue(limit); };
  server.set_payload_max_length(limits.bodyBytes != 0 ? limits.bodyBytes : DroppedFileLimit(options));
  server.set_read_timeout(READ_TIMEOUT_SECONDS, 0);
  server.set_keep_alive_timeout(READ_TIMEOUT_SECONDS);
  server.set_default_headers({{"Cache-Control", "no-store"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"},
                              {"X-Frame-Options", "DENY"},
                              {"Content-Security-Policy", "default-src 'self'; img-src 'self' blob: data:"}});
  const int port = options.port == 0 ? server.bind_to_any_port(options.listen) : options.port;
  if (port < 0 || (options.port != 0 && !server.bind_to_port(options.listen, options.port)))
    throw BadInput("--listen '" + options.listen + "' --port " + std::to_string(options.port) +
                   ": cannot listen there (in use, or not an address of this machine)");
  state_->rules.emplace(MakeToken(), options.listen, port);
  state_->checkAccess();
  state_->route();
}

PreviewServer::~PreviewServer() = default;

std::string PreviewServer::pageAddress() const { return state_->rules->pageAddress(); }

void PreviewServer::run() { state_->server.listen_after_bind(); }

void PreviewServer::stop() { state_->server.stop(); }

void Serve(const Options& options, PluginSession& session, const std::filesystem::path& defaultPlugin) {
  // Every thread started from here on leaves the stopping signals to the one that waits for them.
  sigset_t stopping;
  sigemptyset(&stopping);
  for (const int signal : STOPPING_SIGNALS) sigaddset(&stopping, signal);
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  // Frames and answers are megabytes made on one of many connection threads; a few heaps shared
  // by all keep memory reused, where one heap per thread would each keep its last frames.
  constexpr int HEAPS = 4;
  mallopt(M_ARENA_MAX, HEAPS);
  PreviewServer server(options, session, defaultPlugin);
  std::cout << "pelund-render: serving " << server.pageAddress() << " (Ctrl-C stops)" << std::endl;
  std::atomic<bool> served{false};
  std::thread waiter([&server, &served, stopping] {
    constexpr long WAKE_NS = 200'000'000;
    const timespec wake{0, WAKE_NS};
    while (!served.load())
      if (sigtimedwait(&stopping, nullptr, &wake) > 0) {
        server.stop();
        return;
      }
  });
  server.run();
  served.store(true);
  waiter.join();
}

}  // namespace pelund::render::serve
