// Who may drive the page: a request must carry the token made at start and name this server
// by a loopback name (or the address it listens on), so that other users, other web pages
// and pages whose name is rebound to this machine are refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelund::render::serve {

// 128 random bits from the system's source, as hex.
std::string MakeToken();

class AccessRules {
 public:
  // listen is the bound address; port the bound port.
  AccessRules(std::string token, const std::string& listen, int port);

  const std::string& token() const { return token_; }
  // The address to print and open: http://HOST:PORT/?token=TOKEN
  std::string pageAddress() const;

  // Why the request must be refused, or nothing. host and origin as the headers give them
  // (origin absent when the request had none); token as the query gives it.
  std::optional<std::string> refusal(const std::optional<std::string>& host, const std::optional<std::string>& origin,
                                     const std::optional<std::string>& token) const;

 private:
  std::string token_;
  std::string printedHost_;
  std::vector<std::string> hosts_;  // "127.0.0.1:8080", "localhost:8080", ...
};

}  // namespace pelund::render::serve
