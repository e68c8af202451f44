// How a scripted fault is armed on the simulated host, whether the command hit it, and the
// code the plug-in must then return.
#pragma once

#include <optional>

#include "CallLog.h"
#include "Faults.h"
#include "Script.h"

namespace pelund_fuzz {

class InjectedFault {
 public:
  InjectedFault(const FaultChoice& choice, Command command);

  void arm(simhost::Faults& faults) const;
  // From the calls of one command, logged since it started.
  bool fired(const simhost::CallLog& log) const;
  // What the command returns when the fault fired; none when the command has no business
  // calling the operation.
  std::optional<PF_Err> expectedCode() const;

  FaultOp op() const { return choice_.op; }
  bool handsBackNull() const;

 private:
  FaultChoice choice_;
  Command command_;
};

}  // namespace pelund_fuzz
