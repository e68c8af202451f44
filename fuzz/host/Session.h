// One effect instance on a strict simulated host, driven step by step from a script, with the
// oracle applied after every command. A broken invariant aborts with a message on stderr.
#pragma once

#include <optional>
#include <string>

#include "Expected.h"
#include "Host.h"
#include "InjectedFault.h"
#include "Script.h"

namespace pelund_fuzz {

class Session {
 public:
  Session();
  void run(const Step& step);
  // The host ends the instance as it would: pending data released, global setdown sent.
  void finish();

 private:
  void globalSetup(const InjectedFault& fault);
  void globalSetdown(const InjectedFault& fault);
  void paramsSetup(const InjectedFault& fault);
  void updateParamsUI(const InjectedFault& fault);
  void preRender(const PreRenderChoice& choice, const InjectedFault& fault);
  void render(const RenderChoice& choice, const InjectedFault& fault);
  void renderStandIns(const RenderChoice& choice);
  void unhandled(PF_Cmd selector);
  void setParams(const Params& params);

  void about(const InjectedFault& fault);
  void checkPreRender(const PreRenderChoice& choice, const simhost::PreRenderResult& result,
                      const InjectedFault& fault);
  void checkBlendCall(const PF_CompositeMode& mode, const void* overlayPixels, const void* outputPixels);

  // The plug-in's code after a command, checked against what the fault explains.
  void checkCode(const std::string& command, PF_Err err, const InjectedFault& fault, PF_Err unfaulted = PF_Err_NONE);
  void checkClean(const std::string& after);
  void checkNoLeaks(const std::string& after);
  [[noreturn]] void fail(const std::string& message);

  simhost::Host host_;
  bool paramsSent_ = false;
  bool paramsDeclared_ = false;
  PF_ParamUIFlags rgbOnlyUiFlags_ = 0;     // as the host holds them: set once the parameters are declared
  Params params_;                          // the values the host holds, the declared defaults at first
  std::optional<ExpectedRecord> pending_;  // of the pre-render whose data the host holds
  void* pendingData_ = nullptr;            // that data, while pending_ is set
};

}  // namespace pelund_fuzz
