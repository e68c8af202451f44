// What the built .aex is and what it shares with the system: a 64-bit DLL that exports the
// entry point alone and imports from Windows' own DLLs only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "BuiltAex.h"
#include "PeExports.h"
#include "PeImports.h"
#include "PelundPlugin.h"

namespace pelund {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

using AexLinkage = BuiltAexTest<>;

TEST_F(AexLinkage, IsA64BitDll) {
  const PeFile aex = LoadBuiltAex();
  EXPECT_EQ(aex.machine(), 0x8664);  // AMD64
  EXPECT_NE(aex.characteristics() & 0x2000, 0) << "not a DLL";
}

TEST_F(AexLinkage, ExportsTheEntryPointAloneIntoCode) {
  const PeFile aex = LoadBuiltAex();
  const ExportTable table = ReadExports(aex);
  EXPECT_EQ(table.dllName, "PelundComposite.aex");
  ASSERT_EQ(table.exports.size(), 1U);
  EXPECT_EQ(table.exports[0].name, PELUND_ENTRY_POINT_NAME);
  const PeSection* section = aex.sectionAt(table.exports[0].rva);
  ASSERT_NE(section, nullptr);
  EXPECT_NE(section->characteristics & pe::SECTION_EXECUTABLE, 0U) << section->name;
}

TEST_F(AexLinkage, ImportsFromSystemDllsOnly) {
  // The compiler's runtime DLLs (libstdc++, libgcc, winpthread) must not appear.
  const std::set<std::string> system{"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"};
  const auto dlls = ReadImports(LoadBuiltAex());
  ASSERT_FALSE(dlls.empty());
  for (const ImportedDll& dll : dlls) {
    SCOPED_TRACE(dll.name);
    EXPECT_TRUE(system.contains(Lower(dll.name)));
    EXPECT_FALSE(dll.functions.empty());
  }
}

}  // namespace
}  // namespace pelund
