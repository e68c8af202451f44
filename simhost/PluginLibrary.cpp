#include "PluginLibrary.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace simhost {
namespace {

#if defined(_WIN32)
std::string SystemMessage() {
  const DWORD code = GetLastError();
  char buffer[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      buffer, sizeof buffer, nullptr);
  std::string message = length > 0 ? std::string(buffer, length) : "error " + std::to_string(code);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}
void* Open(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
void* Symbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void Close(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
std::string SystemMessage() {
  const char* message = dlerror();
  return message != nullptr ? message : "unknown error";
}
void* Open(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* Symbol(void* module, const char* name) { return dlsym(module, name); }
void Close(void* module) { dlclose(module); }
#endif

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path, const std::string& entryPointName) {
  module_ = Open(path);
  if (module_ == nullptr) throw std::runtime_error("cannot load plug-in " + path + ": " + SystemMessage());
  void* symbol = Symbol(module_, entryPointName.c_str());
  if (symbol == nullptr) {
    const std::string message = SystemMessage();
    Close(module_);
    throw std::runtime_error("plug-in " + path + " has no " + entryPointName + ": " + message);
  }
  entry_ = reinterpret_cast<PF_EntryPointFunc>(symbol);
}

PluginLibrary::~PluginLibrary() { Close(module_); }

}  // namespace simhost
