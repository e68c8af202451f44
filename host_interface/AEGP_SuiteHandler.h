// Borrows host suites for the length of one command: each suite is acquired by name and
// version on first use and released once when the handler goes out of scope, also when an
// error code is thrown through it. A missing basic suite or a refused acquire throws
// PF_Err_BAD_CALLBACK_PARAM as a PF_Err.
#pragma once

#include "HostSuites.h"

class AEGP_SuiteHandler {
 public:
  // basic: the host's, valid for the command; every suite acquired through it is released here.
  explicit AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {
    if (basic_ == nullptr) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
  }
  ~AEGP_SuiteHandler() {
    for (const Slot* slot = lastAcquired_; slot != nullptr; slot = slot->acquiredBefore) {
      basic_->ReleaseSuite(slot->name, slot->version);
    }
  }
  AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
  AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

  const PF_HandleSuite2* HandleSuite2() { return Get<PF_HandleSuite2>(handle_); }
  const AEGP_UtilitySuite7* UtilitySuite7() { return Get<AEGP_UtilitySuite7>(utility_); }
  const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() { return Get<AEGP_PFInterfaceSuite1>(pfInterface_); }
  const PF_ParamUtilsSuite2* ParamUtilsSuite2() { return Get<PF_ParamUtilsSuite2>(paramUtils_); }
  const AEGP_EffectSuite2* EffectSuite2() { return Get<AEGP_EffectSuite2>(effect_); }

 private:
  struct Slot {
    const char* name;
    A_long version;
    const void* suite = nullptr;  // the host's, until released
    const Slot* acquiredBefore = nullptr;
  };

  template <typename Suite>
  const Suite* Get(Slot& slot) {
    if (slot.suite == nullptr) {
      const void* suite = nullptr;
      if (basic_->AcquireSuite(slot.name, slot.version, &suite) != 0) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
      if (suite == nullptr) {
        // Acquired in the host's view, so it still owes a release.
        basic_->ReleaseSuite(slot.name, slot.version);
        throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
      }
      slot.suite = suite;
      slot.acquiredBefore = lastAcquired_;
      lastAcquired_ = &slot;
    }
    return static_cast<const Suite*>(slot.suite);
  }

  const SPBasicSuite* basic_;
  Slot handle_{kPFHandleSuite, kPFHandleSuiteVersion2};
  Slot utility_{kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7};
  Slot pfInterface_{kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1};
  Slot paramUtils_{kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2};
  Slot effect_{kAEGPEffectSuite, kAEGPEffectSuiteVersion2};
  const Slot* lastAcquired_ = nullptr;  // released first: suites go back in the reverse order
};
