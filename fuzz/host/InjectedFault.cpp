#include "InjectedFault.h"

#include <array>
#include <string>

namespace pelund_fuzz {
namespace {

enum class NullMeans { Nothing, Possible, Always };

struct OpInfo {
  const char* name;  // the call log's, or the suite's for an acquire
  bool suite;
  NullMeans null;
};

constexpr std::array<OpInfo, 21> OPS{{
    {"", false, NullMeans::Nothing},
    {"add_param", false, NullMeans::Nothing},
    {"checkout_param", false, NullMeans::Nothing},
    {"checkin_param", false, NullMeans::Nothing},
    {"fill", false, NullMeans::Nothing},
    {"copy", false, NullMeans::Nothing},
    {"transfer_rect", false, NullMeans::Nothing},
    {"checkout_layer", false, NullMeans::Nothing},
    {"checkout_layer_pixels", false, NullMeans::Possible},
    {"checkout_output", false, NullMeans::Possible},
    {"AEGP_RegisterWithAEGP", false, NullMeans::Nothing},
    {"AEGP_GetNewEffectForEffect", false, NullMeans::Nothing},
    {"PF_UpdateParamUI", false, NullMeans::Nothing},
    {"AEGP_DisposeEffect", false, NullMeans::Nothing},
    {"host_new_handle", false, NullMeans::Always},
    {"host_lock_handle", false, NullMeans::Always},
    {kPFHandleSuite, true, NullMeans::Possible},
    {kAEGPUtilitySuite, true, NullMeans::Possible},
    {kAEGPPFInterfaceSuite, true, NullMeans::Possible},
    {kPFParamUtilsSuite, true, NullMeans::Possible},
    {kAEGPEffectSuite, true, NullMeans::Possible},
}};

const OpInfo& InfoOf(FaultOp op) { return OPS.at(static_cast<std::size_t>(op)); }

}  // namespace

InjectedFault::InjectedFault(const FaultChoice& choice, Command command) : choice_(choice), command_(command) {
  // After the render the host hands the pending data to the plug-in's delete callback, which
  // takes the handle suite again; a fault there would leak the handle through no fault of the
  // plug-in's, so only the render's own acquire may fail.
  if (command == Command::Render && choice.op == FaultOp::HandleSuite) choice_.nth = 1;
}

bool InjectedFault::handsBackNull() const {
  const NullMeans null = InfoOf(choice_.op).null;
  return null == NullMeans::Always || (null == NullMeans::Possible && choice_.null);
}

void InjectedFault::arm(simhost::Faults& faults) const {
  if (choice_.op == FaultOp::None) return;
  const OpInfo& info = InfoOf(choice_.op);
  const std::string op = info.suite ? simhost::Faults::acquireOp(info.name) : info.name;
  if (handsBackNull()) {
    faults.nullOnCall(op, choice_.nth);
  } else {
    faults.failOnCall(op, choice_.nth, static_cast<PF_Err>(choice_.codeBits));
  }
}

bool InjectedFault::fired(const simhost::CallLog& log) const {
  if (choice_.op == FaultOp::None) return false;
  const OpInfo& info = InfoOf(choice_.op);
  std::size_t calls = 0;
  if (info.suite) {
    for (const simhost::CallEntry& entry : log.entries("AcquireSuite")) calls += entry.text("name") == info.name;
  } else {
    calls = log.count(info.name);
  }
  return calls >= choice_.nth;
}

std::optional<PF_Err> InjectedFault::expectedCode() const {
  if (InfoOf(choice_.op).suite) return PF_Err_BAD_CALLBACK_PARAM;
  switch (choice_.op) {
    case FaultOp::NewHandle:
    case FaultOp::LockHandle:
      if (command_ == Command::GlobalSetup) return PF_Err_INTERNAL_STRUCT_DAMAGED;
      if (command_ == Command::PreRender) return PF_Err_OUT_OF_MEMORY;
      if (command_ == Command::Render && choice_.op == FaultOp::LockHandle) return PF_Err_BAD_CALLBACK_PARAM;
      return std::nullopt;
    case FaultOp::CheckoutLayerPixels:
    case FaultOp::CheckoutOutput:
      // The plug-in's code for a host that reports a world it did not hand out.
      if (handsBackNull()) return PF_Err_INTERNAL_STRUCT_DAMAGED;
      return static_cast<PF_Err>(choice_.codeBits);
    default:
      return static_cast<PF_Err>(choice_.codeBits);
  }
}

}  // namespace pelund_fuzz
