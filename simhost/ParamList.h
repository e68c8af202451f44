// The effect's parameter list as the host keeps it: its own input layer at index 0, then the
// plug-in's parameters, each checked as a real host checks them and deep-copied.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "HostInterface.h"

namespace simhost {

struct ParamRejection {
  PF_Err code;
  std::string reason;
};

class ParamList {
 public:
  ParamList();

  std::optional<ParamRejection> add(PF_ParamIndex index, const PF_ParamDef& def);

  std::size_t size() const { return defs_.size(); }
  const std::vector<PF_ParamDef>& defs() const { return defs_; }
  A_long defaultValue(PF_ParamIndex index) const;
  // The declared record carrying value, as a checkout hands it out.
  PF_ParamDef withValue(PF_ParamIndex index, A_long value) const;
  void setUiFlags(PF_ParamIndex index, PF_ParamUIFlags flags);

 private:
  std::optional<ParamRejection> check(PF_ParamIndex index, const PF_ParamDef& def) const;

  std::vector<PF_ParamDef> defs_;
  std::deque<std::string> texts_;  // owned menu and label texts; a deque keeps them in place
};

}  // namespace simhost
