// Fault injection: makes the nth call of a named host operation fail, hand back null, or makes
// a suite unavailable. Operation names are those of the call log; a suite's acquire is
// "AcquireSuite:<suite name>".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "HostInterface.h"

namespace simhost {

struct Fault {
  enum class Kind { RETURN_ERROR, RETURN_NULL };
  Kind kind = Kind::RETURN_ERROR;
  PF_Err code = PF_Err_NONE;  // for Kind::RETURN_ERROR
};

class Faults {
 public:
  // nth counts calls of op from the moment the fault is armed, starting at 1.
  void failOnCall(std::string op, int nth, PF_Err code);
  void nullOnCall(std::string op, int nth);
  // Every later acquire of the suite fails.
  void makeSuiteUnavailable(std::string_view suiteName);
  void clear() { armed_.clear(); }

  // Counts one call of op and returns the fault it must suffer, if any.
  std::optional<Fault> onCall(std::string_view op);

  static std::string acquireOp(std::string_view suiteName);

 private:
  struct Armed {
    Fault fault;
    int nth = 0;  // 0: every call
    int calls = 0;
  };
  void arm(std::string op, int nth, Fault fault);
  std::multimap<std::string, Armed, std::less<>> armed_;
};

}  // namespace simhost
