#include "AccessRules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace pelund::render::serve {
namespace {

// Compares every byte whatever the first difference, so that timing tells nothing of the token.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::string HostName(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

std::string MakeToken() {
  std::random_device source;  // the system's random device on Linux
  constexpr int WORDS = 4;
  std::string token;
  for (int i = 0; i < WORDS; ++i) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
    token += hex;
  }
  return token;
}

AccessRules::AccessRules(std::string token, const std::string& listen, int port) : token_(std::move(token)) {
  const std::string suffix = ":" + std::to_string(port);
  const bool anyAddress = listen == "0.0.0.0" || listen == "::";
  printedHost_ = (anyAddress ? "127.0.0.1" : HostName(listen)) + suffix;
  for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) hosts_.push_back(name + suffix);
  if (!anyAddress) hosts_.push_back(HostName(listen) + suffix);
}

std::string AccessRules::pageAddress() const { return "http://" + printedHost_ + "/?token=" + token_; }

std::optional<std::string> AccessRules::refusal(const std::optional<std::string>& host,
                                                const std::optional<std::string>& origin,
                                                const std::optional<std::string>& token) const {
  const auto known = [this](std::string_view name) {
    return std::any_of(hosts_.begin(), hosts_.end(), [&](const std::string& h) { return h == name; });
  };
  if (!host) return "no Host header";
  if (!known(*host)) return "Host '" + *host + "' is not this server's loopback name";
  if (origin && !(origin->starts_with("http://") && known(std::string_view(*origin).substr(7))))
    return "Origin '" + *origin + "' is not this page";
  if (!token) return "no token; open the address the server printed";
  if (!SameText(*token, token_)) return "wrong token; open the address the server printed";
  return std::nullopt;
}

}  // namespace pelund::render::serve
