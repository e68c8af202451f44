// Borrows host suites for the length of one command: each suite is acquired by name and
// version on first use and released once when the handler goes out of scope, also when an
// error code is thrown through it. A missing basic suite or a refused acquire throws
// PF_Err_BAD_CALLBACK_PARAM as a PF_Err.
#pragma once

#include "HostSuites.h"

class AEGP_SuiteHandler {
 public:
  explicit AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {
    if (basic_ == nullptr) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
  }
  ~AEGP_SuiteHandler() {
    while (acquiredCount_ > 0) {
      const Slot& slot = slots_[acquiredOrder_[--acquiredCount_]];
      basic_->ReleaseSuite(slot.name, slot.version);
    }
  }
  AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
  AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

  const PF_HandleSuite2* HandleSuite2() { return Get<PF_HandleSuite2>(HANDLE); }
  const AEGP_UtilitySuite7* UtilitySuite7() { return Get<AEGP_UtilitySuite7>(UTILITY); }
  const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() { return Get<AEGP_PFInterfaceSuite1>(PF_INTERFACE); }
  const PF_ParamUtilsSuite2* ParamUtilsSuite2() { return Get<PF_ParamUtilsSuite2>(PARAM_UTILS); }
  const AEGP_EffectSuite2* EffectSuite2() { return Get<AEGP_EffectSuite2>(EFFECT); }

 private:
  enum SlotIndex { HANDLE, UTILITY, PF_INTERFACE, PARAM_UTILS, EFFECT, SLOT_COUNT };
  struct Slot {
    const char* name;
    A_long version;
    const void* suite;
  };

  template <typename Suite>
  const Suite* Get(SlotIndex index) {
    Slot& slot = slots_[index];
    if (slot.suite == nullptr) {
      const void* suite = nullptr;
      if (basic_->AcquireSuite(slot.name, slot.version, &suite) != 0) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
      if (suite == nullptr) {
        // Acquired in the host's view, so it still owes a release.
        basic_->ReleaseSuite(slot.name, slot.version);
        throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
      }
      slot.suite = suite;
      acquiredOrder_[acquiredCount_++] = index;
    }
    return static_cast<const Suite*>(slot.suite);
  }

  const SPBasicSuite* basic_;
  Slot slots_[SLOT_COUNT] = {
      {kPFHandleSuite, kPFHandleSuiteVersion2, nullptr},
      {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, nullptr},
      {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, nullptr},
      {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2, nullptr},
      {kAEGPEffectSuite, kAEGPEffectSuiteVersion2, nullptr},
  };
  SlotIndex acquiredOrder_[SLOT_COUNT] = {};
  int acquiredCount_ = 0;
};
