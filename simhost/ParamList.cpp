#include "ParamList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace simhost {
namespace {

std::string FixedText(PF_Fixed value) { return std::to_string(DoubleFromFixed(value)); }

std::optional<ParamRejection> Reject(PF_Err code, std::string reason) {
  return ParamRejection{code, std::move(reason)};
}

// Compares raw fixed-point numbers, since scaling would not change their order. Equal neighbours
// pass, so the slider range may fill the whole valid range.
std::optional<ParamRejection> CheckSlider(const PF_FixedSliderDef& fd) {
  if (!(fd.valid_min <= fd.slider_min && fd.slider_min <= fd.slider_max && fd.slider_max <= fd.valid_max)) {
    return Reject(PF_Err_BAD_CALLBACK_PARAM,
                  "slider range not ordered valid_min <= slider_min <= slider_max <= "
                  "valid_max: " +
                      FixedText(fd.valid_min) + ", " + FixedText(fd.slider_min) + ", " + FixedText(fd.slider_max) +
                      ", " + FixedText(fd.valid_max));
  }
  for (const auto& [label, value] : {std::pair{"default", fd.dephault}, std::pair{"value", fd.value}}) {
    if (value < fd.valid_min || value > fd.valid_max) {
      return Reject(PF_Err_BAD_CALLBACK_PARAM,
                    std::string("slider ") + label + " " + FixedText(value) + " outside the valid range");
    }
  }
  return std::nullopt;
}

std::optional<ParamRejection> CheckPopup(const PF_PopupDef& pd) {
  if (pd.u.namesptr == nullptr) return Reject(PF_Err_BAD_CALLBACK_PARAM, "popup without item texts");
  const std::string_view names = pd.u.namesptr;
  // Bars separate the items, so "A|B|C" has two bars and three items, and a text without a bar
  // counts as one.
  const auto items = static_cast<A_long>(std::count(names.begin(), names.end(), '|')) + 1;
  if (pd.num_choices != items) {
    return Reject(PF_Err_BAD_CALLBACK_PARAM, "popup num_choices " + std::to_string(pd.num_choices) + " but " +
                                                 std::to_string(items) + " items in its text");
  }
  // Choices count from 1, so 0 is rejected. The default is converted to A_long because both pairs
  // in the list need the same type.
  for (const auto& [label, value] : {std::pair{"default", A_long{pd.dephault}}, std::pair{"value", pd.value}}) {
    if (value < 1 || value > items) {
      return Reject(PF_Err_BAD_CALLBACK_PARAM, std::string("popup ") + label + " " + std::to_string(value) +
                                                   " outside 1 to " + std::to_string(items));
    }
  }
  return std::nullopt;
}

}  // namespace

ParamList::ParamList() {
  PF_ParamDef layer{};
  layer.param_type = PF_Param_LAYER;
  defs_.push_back(layer);
}

std::optional<ParamRejection> ParamList::check(PF_ParamIndex index, const PF_ParamDef& def) const {
  const auto next = static_cast<A_long>(defs_.size());
  if (index != -1) return Reject(PF_Err_INVALID_INDEX, "index " + std::to_string(index) + ", not -1 (append)");
  if (def.uu.id <= 0) return Reject(PF_Err_BAD_CALLBACK_PARAM, "id " + std::to_string(def.uu.id) + " not positive");
  // Runs before the comparison with next so that a repeat gets its own reason: with three records
  // stored, id 2 is "already used" while id 5 "differs from its index 3".
  for (const PF_ParamDef& existing : defs_) {
    if (existing.param_type != PF_Param_LAYER && existing.uu.id == def.uu.id) {
      return Reject(PF_Err_BAD_CALLBACK_PARAM, "id " + std::to_string(def.uu.id) + " already used");
    }
  }
  if (def.uu.id != next) {
    return Reject(PF_Err_BAD_CALLBACK_PARAM,
                  "id " + std::to_string(def.uu.id) + " differs from its index " + std::to_string(next));
  }
  // The search stops at the end of the array, so an unterminated name is never read past its
  // field.
  if (std::memchr(def.name, '\0', sizeof def.name) == nullptr) {
    return Reject(PF_Err_BAD_CALLBACK_PARAM, "name not NUL-terminated within its 32 bytes");
  }
  switch (def.param_type) {
    case PF_Param_FIX_SLIDER:
      return CheckSlider(def.u.fd);
    case PF_Param_POPUP:
      return CheckPopup(def.u.pd);
    case PF_Param_CHECKBOX:
      if (def.u.bd.u.nameptr == nullptr) return Reject(PF_Err_BAD_CALLBACK_PARAM, "checkbox without a label");
      return std::nullopt;
    default:
      return Reject(PF_Err_UNRECOGNIZED_PARAM_TYPE, "parameter type " + std::to_string(def.param_type) +
                                                        " not supported (fixed slider, checkbox, popup)");
  }
}

std::optional<ParamRejection> ParamList::add(PF_ParamIndex index, const PF_ParamDef& def) {
  if (auto rejection = check(index, def)) return rejection;
  PF_ParamDef copy = def;
  // Points the stored record at the list's own copy of the text, so it no longer depends on the
  // plug-in's memory. check() has already ruled out null, which std::string cannot be built from.
  if (def.param_type == PF_Param_POPUP) copy.u.pd.u.namesptr = texts_.emplace_back(def.u.pd.u.namesptr).c_str();
  if (def.param_type == PF_Param_CHECKBOX) copy.u.bd.u.nameptr = texts_.emplace_back(def.u.bd.u.nameptr).c_str();
  defs_.push_back(copy);
  return std::nullopt;
}

A_long ParamList::defaultValue(PF_ParamIndex index) const {
  // A negative index turns into a huge unsigned one, so at() throws for it too.
  const PF_ParamDef& def = defs_.at(static_cast<std::size_t>(index));
  switch (def.param_type) {
    case PF_Param_FIX_SLIDER:
      return def.u.fd.dephault;
    case PF_Param_POPUP:
      return def.u.pd.dephault;
    case PF_Param_CHECKBOX:
      return def.u.bd.dephault;
    default:
      throw std::logic_error("parameter " + std::to_string(index) + " has no value");
  }
}

// Works on a copy, so the stored record keeps its declared value. The value is not checked against
// the range, and the text pointers still refer to strings this list owns, so the result must not
// outlive it.
PF_ParamDef ParamList::withValue(PF_ParamIndex index, A_long value) const {
  PF_ParamDef def = defs_.at(static_cast<std::size_t>(index));
  switch (def.param_type) {
    case PF_Param_FIX_SLIDER:
      def.u.fd.value = value;
      break;
    case PF_Param_POPUP:
      def.u.pd.value = value;
      break;
    case PF_Param_CHECKBOX:
      def.u.bd.value = value;
      break;
    default:
      throw std::logic_error("parameter " + std::to_string(index) + " has no value");
  }
  return def;
}

// Changes the stored record itself, so later withValue() copies carry the new flags.
void ParamList::setUiFlags(PF_ParamIndex index, PF_ParamUIFlags flags) {
  defs_.at(static_cast<std::size_t>(index)).ui_flags = flags;
}

}  // namespace simhost
