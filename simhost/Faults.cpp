#include "Faults.h"

namespace simhost {

void Faults::arm(std::string op, int nth, Fault fault) { armed_.emplace(std::move(op), Armed{fault, nth, 0}); }

void Faults::failOnCall(std::string op, int nth, PF_Err code) {
  arm(std::move(op), nth, Fault{Fault::Kind::RETURN_ERROR, code});
}

void Faults::nullOnCall(std::string op, int nth) {
  arm(std::move(op), nth, Fault{Fault::Kind::RETURN_NULL, PF_Err_NONE});
}

void Faults::makeSuiteUnavailable(std::string_view suiteName) {
  arm(acquireOp(suiteName), 0, Fault{Fault::Kind::RETURN_ERROR, PF_Err_BAD_CALLBACK_PARAM});
}

std::string Faults::acquireOp(std::string_view suiteName) { return "AcquireSuite:" + std::string(suiteName); }

std::optional<Fault> Faults::onCall(std::string_view op) {
  std::optional<Fault> hit;
  auto [first, last] = armed_.equal_range(op);
  for (auto it = first; it != last; ++it) {
    Armed& armed = it->second;
    ++armed.calls;
    if (!hit && (armed.nth == 0 || armed.calls == armed.nth)) hit = armed.fault;
  }
  return hit;
}

}  // namespace simhost
