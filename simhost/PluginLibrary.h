// The plug-in file loaded at run time: the one place that uses the operating system's loader.
#pragma once

#include <string>

#include "HostInterface.h"

namespace simhost {

class PluginLibrary {
 public:
  // Loads path and finds its entry point, the exported function entryPointName. Throws
  // std::runtime_error naming the file and the system's message.
  PluginLibrary(const std::string& path, const std::string& entryPointName);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  PF_EntryPointFunc entryPoint() const { return entry_; }

 private:
  void* module_ = nullptr;
  PF_EntryPointFunc entry_ = nullptr;
};

}  // namespace simhost
