// The plug-in file loaded at run time: the one place that uses the operating system's loader.
#pragma once

#include <string>

#include "HostInterface.h"

namespace simhost {

class PluginLibrary {
 public:
  // Throws std::runtime_error naming the file and the system's message.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  PF_EntryPointFunc entryPoint() const { return entry_; }

 private:
  void* module_ = nullptr;
  PF_EntryPointFunc entry_ = nullptr;
};

}  // namespace simhost
