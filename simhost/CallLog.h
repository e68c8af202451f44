// The ordered record of every host operation the plug-in called, for tests to assert on.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "HostInterface.h"

namespace simhost {

// A definition record is ten times the size of any other value, so it is held apart: every
// argument slot of every call stays small.
using ArgValue = std::variant<std::int64_t, std::string, const void*, PF_LRect, PF_CompositeMode, PF_RenderRequest,
                              std::shared_ptr<const PF_ParamDef>>;

struct CallArg {
  std::string_view name;  // a literal of the host's code
  ArgValue value;
};

struct CallEntry {
  std::string op;
  std::vector<CallArg> args;
  ArgValue result = std::int64_t{0};  // an error code, or the pointer handed back

  // Each accessor throws std::out_of_range naming the argument when it is missing or of another kind.
  std::int64_t integer(std::string_view name) const;
  const std::string& text(std::string_view name) const;
  const void* pointer(std::string_view name) const;
  const PF_LRect& rect(std::string_view name) const;
  const PF_CompositeMode& compositeMode(std::string_view name) const;
  const PF_ParamDef& paramDef(std::string_view name) const;
  std::int64_t err() const;
  const void* returned() const;

  std::string toString() const;

 private:
  const ArgValue& value(std::string_view name) const;
};

class CallLog {
 public:
  void add(CallEntry entry) { entries_.push_back(std::move(entry)); }
  void clear() { entries_.clear(); }

  bool empty() const { return entries_.empty(); }
  std::size_t count(std::string_view op) const;
  // Calls of op whose text argument `name` is `text`.
  std::size_t count(std::string_view op, std::string_view name, std::string_view text) const;
  std::vector<CallEntry> entries(std::string_view op) const;
  // The first call of op, or null; the log's own, until it changes.
  const CallEntry* first(std::string_view op) const;
  // Operation names in call order; with a filter, only those named in it.
  std::vector<std::string> ops() const;
  std::vector<std::string> ops(const std::vector<std::string>& only) const;
  // True when the first call of each op comes after the first call of the op before it.
  bool inOrder(const std::vector<std::string>& ops) const;

  std::string toString() const;

 private:
  // Position of the first call of op, or -1.
  std::ptrdiff_t indexOf(std::string_view op) const;

  std::vector<CallEntry> entries_;
};

std::ostream& operator<<(std::ostream& out, const CallEntry& entry);
std::ostream& operator<<(std::ostream& out, const CallLog& log);

}  // namespace simhost
