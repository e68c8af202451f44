#include "CallLog.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace simhost {
namespace {

std::string RectText(const PF_LRect& r) {
  std::ostringstream out;
  out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
  return out.str();
}

std::string ValueText(const ArgValue& value) {
  std::ostringstream out;
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, const void*>) {
          out << v;
        } else if constexpr (std::is_same_v<T, std::string>) {
          out << '"' << v << '"';
        } else if constexpr (std::is_same_v<T, PF_LRect>) {
          out << RectText(v);
        } else if constexpr (std::is_same_v<T, PF_CompositeMode>) {
          out << "{xfer " << v.xfer << ", seed " << v.rand_seed << ", opacity " << int{v.opacity} << ", rgb_only "
              << int{v.rgb_only} << ", opacitySu " << v.opacitySu << "}";
        } else if constexpr (std::is_same_v<T, PF_RenderRequest>) {
          out << "{rect " << RectText(v.rect) << ", field " << v.field << ", channels " << v.channel_mask
              << ", preserve_rgb_of_zero_alpha " << int{v.preserve_rgb_of_zero_alpha} << "}";
        } else {
          const PF_ParamDef& def = *v;
          out << "{id " << def.uu.id << ", type " << def.param_type << ", name \""
              << std::string(def.name, strnlen(def.name, sizeof def.name)) << "\", flags " << def.flags << ", ui_flags "
              << def.ui_flags << "}";
        }
      },
      value);
  return out.str();
}

}  // namespace

const ArgValue& CallEntry::value(std::string_view name) const {
  for (const CallArg& arg : args) {
    if (arg.name == name) return arg.value;
  }
  throw std::out_of_range(op + " has no argument " + std::string(name));
}

template <typename T>
static const T& As(const ArgValue& value, const std::string& op, std::string_view name) {
  if (const T* typed = std::get_if<T>(&value)) return *typed;
  throw std::out_of_range(op + ": " + std::string(name) + " is of another kind");
}

std::int64_t CallEntry::integer(std::string_view name) const { return As<std::int64_t>(value(name), op, name); }
const std::string& CallEntry::text(std::string_view name) const { return As<std::string>(value(name), op, name); }
const void* CallEntry::pointer(std::string_view name) const { return As<const void*>(value(name), op, name); }
const PF_LRect& CallEntry::rect(std::string_view name) const { return As<PF_LRect>(value(name), op, name); }
const PF_CompositeMode& CallEntry::compositeMode(std::string_view name) const {
  return As<PF_CompositeMode>(value(name), op, name);
}
const PF_ParamDef& CallEntry::paramDef(std::string_view name) const {
  return *As<std::shared_ptr<const PF_ParamDef>>(value(name), op, name);
}
std::int64_t CallEntry::err() const { return As<std::int64_t>(result, op, "result"); }
const void* CallEntry::returned() const { return As<const void*>(result, op, "result"); }

std::string CallEntry::toString() const {
  std::string text = op + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::string(args[i].name) + "=" + ValueText(args[i].value);
  }
  return text + ") -> " + ValueText(result);
}

std::size_t CallLog::count(std::string_view op) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [op](const CallEntry& e) { return e.op == op; }));
}

std::size_t CallLog::count(std::string_view op, std::string_view name, std::string_view text) const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const CallEntry& e) { return e.op == op && e.text(name) == text; }));
}

std::vector<CallEntry> CallLog::entries(std::string_view op) const {
  std::vector<CallEntry> found;
  std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(found),
               [op](const CallEntry& e) { return e.op == op; });
  return found;
}

const CallEntry* CallLog::first(std::string_view op) const {
  const std::ptrdiff_t at = indexOf(op);
  return at >= 0 ? &entries_[static_cast<std::size_t>(at)] : nullptr;
}

std::vector<std::string> CallLog::ops() const {
  std::vector<std::string> names;
  for (const CallEntry& e : entries_) names.push_back(e.op);
  return names;
}

std::vector<std::string> CallLog::ops(const std::vector<std::string>& only) const {
  std::vector<std::string> names;
  for (const CallEntry& e : entries_) {
    if (std::find(only.begin(), only.end(), e.op) != only.end()) names.push_back(e.op);
  }
  return names;
}

std::ptrdiff_t CallLog::indexOf(std::string_view op) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [op](const CallEntry& e) { return e.op == op; });
  return it != entries_.end() ? it - entries_.begin() : -1;
}

bool CallLog::inOrder(const std::vector<std::string>& ops) const {
  std::ptrdiff_t previous = -1;
  for (const std::string& op : ops) {
    const std::ptrdiff_t at = indexOf(op);
    if (at < 0 || at <= previous) return false;
    previous = at;
  }
  return true;
}

std::string CallLog::toString() const {
  std::string text;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    text += "  #" + std::to_string(i) + " " + entries_[i].toString() + "\n";
  }
  return text.empty() ? "  (no host calls)\n" : text;
}

std::ostream& operator<<(std::ostream& out, const CallEntry& entry) { return out << entry.toString(); }
std::ostream& operator<<(std::ostream& out, const CallLog& log) { return out << log.toString(); }

}  // namespace simhost
