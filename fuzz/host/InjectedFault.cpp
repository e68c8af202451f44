#include "InjectedFault.h"

#include <array>
#include <string>

namespace pelund_fuzz {
namespace {

enum class NullMeans { NOTHING, POSSIBLE, ALWAYS };

struct OpInfo {
  const char* name;  // the call log's, or the suite's for an acquire
  bool suite;
  NullMeans null;
};

constexpr std::array<OpInfo, 21> OPS{{
    {"", false, NullMeans::NOTHING},
    {"add_param", false, NullMeans::NOTHING},
    {"checkout_param", false, NullMeans::NOTHING},
    {"checkin_param", false, NullMeans::NOTHING},
    {"fill", false, NullMeans::NOTHING},
    {"copy", false, NullMeans::NOTHING},
    {"transfer_rect", false, NullMeans::NOTHING},
    {"checkout_layer", false, NullMeans::NOTHING},
    {"checkout_layer_pixels", false, NullMeans::POSSIBLE},
    {"checkout_output", false, NullMeans::POSSIBLE},
    {"AEGP_RegisterWithAEGP", false, NullMeans::NOTHING},
    {"AEGP_GetNewEffectForEffect", false, NullMeans::NOTHING},
    {"PF_UpdateParamUI", false, NullMeans::NOTHING},
    {"AEGP_DisposeEffect", false, NullMeans::NOTHING},
    {"host_new_handle", false, NullMeans::ALWAYS},
    {"host_lock_handle", false, NullMeans::ALWAYS},
    {kPFHandleSuite, true, NullMeans::POSSIBLE},
    {kAEGPUtilitySuite, true, NullMeans::POSSIBLE},
    {kAEGPPFInterfaceSuite, true, NullMeans::POSSIBLE},
    {kPFParamUtilsSuite, true, NullMeans::POSSIBLE},
    {kAEGPEffectSuite, true, NullMeans::POSSIBLE},
}};

const OpInfo& InfoOf(FaultOp op) { return OPS.at(static_cast<std::size_t>(op)); }

}  // namespace

InjectedFault::InjectedFault(const FaultChoice& choice, Command command) : choice_(choice), command_(command) {
  // After the render the host hands the pending data to the plug-in's delete callback, which
  // takes the handle suite again; a fault there would leak the handle through no fault of the
  // plug-in's, so only the render's own acquire may fail.
  if (command == Command::RENDER && choice.op == FaultOp::HANDLE_SUITE) choice_.nth = 1;
}

bool InjectedFault::handsBackNull() const {
  const NullMeans null = InfoOf(choice_.op).null;
  return null == NullMeans::ALWAYS || (null == NullMeans::POSSIBLE && choice_.null);
}

void InjectedFault::arm(simhost::Faults& faults) const {
  if (choice_.op == FaultOp::NONE) return;
  const OpInfo& info = InfoOf(choice_.op);
  const std::string op = info.suite ? simhost::Faults::acquireOp(info.name) : info.name;
  if (handsBackNull()) {
    faults.nullOnCall(op, choice_.nth);
  } else {
    faults.failOnCall(op, choice_.nth, static_cast<PF_Err>(choice_.codeBits));
  }
}

bool InjectedFault::fired(const simhost::CallLog& log) const {
  if (choice_.op == FaultOp::NONE) return false;
  const OpInfo& info = InfoOf(choice_.op);
  const std::size_t calls = info.suite ? log.count("AcquireSuite", "name", info.name) : log.count(info.name);
  return calls >= choice_.nth;
}

std::optional<PF_Err> InjectedFault::expectedCode() const {
  if (InfoOf(choice_.op).suite) return PF_Err_BAD_CALLBACK_PARAM;
  switch (choice_.op) {
    case FaultOp::NEW_HANDLE:
    case FaultOp::LOCK_HANDLE:
      if (command_ == Command::GLOBAL_SETUP) return PF_Err_INTERNAL_STRUCT_DAMAGED;
      if (command_ == Command::PRE_RENDER) return PF_Err_OUT_OF_MEMORY;
      if (command_ == Command::RENDER && choice_.op == FaultOp::LOCK_HANDLE) return PF_Err_BAD_CALLBACK_PARAM;
      return std::nullopt;
    case FaultOp::CHECKOUT_LAYER_PIXELS:
    case FaultOp::CHECKOUT_OUTPUT:
      // The plug-in's code for a host that reports a world it did not hand out.
      if (handsBackNull()) return PF_Err_INTERNAL_STRUCT_DAMAGED;
      return static_cast<PF_Err>(choice_.codeBits);
    default:
      return static_cast<PF_Err>(choice_.codeBits);
  }
}

}  // namespace pelund_fuzz
