// Every file reader of tools/ over one byte string: each must return or throw its own
// FormatError. Anything else (a sanitizer report, another exception, a hang, a huge
// allocation) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Bytes.h"
#include "CodeSignature.h"
#include "MachOFile.h"
#include "PeExports.h"
#include "PeImports.h"
#include "PeResources.h"
#include "PiplReader.h"
#include "ResourceFile.h"
#include "XmlPlist.h"

namespace {

using namespace pelund;

template <typename Read>
void Expect(Read read) {
  try {
    read();
  } catch (const FormatError&) {
    // The reader's own refusal: what a malformed file must give.
  }
}

void ReadPe(std::span<const uint8_t> bytes) {
  const PeFile file("fuzz.aex", {bytes.begin(), bytes.end()});
  Expect([&] { ReadResources(file); });
  Expect([&] { ReadExports(file); });
  Expect([&] { ReadImports(file); });
}

void ReadMachO(const ByteReader& bytes) {
  for (const MachOSlice& slice : ParseMachOFile(bytes).slices) {
    if (slice.codeSignature) {
      Expect(
          [&] { ParseCodeSignature(slice.bytes.sub(slice.codeSignature->dataOffset, slice.codeSignature->dataSize)); });
    }
  }
}

void ReadPipl(const ByteReader& bytes, ByteOrder order) {
  for (const PiplProperty& property : ParsePipl(bytes, order).properties) {
    Expect([&] { DecodePiplValue(property, order, bytes.source()); });
  }
}

void ReadResourceFile(const ByteReader& bytes) {
  for (const Resource& resource : ParseResourceFile(bytes).resources) {
    if (resource.type == "PiPL") Expect([&] { ReadPipl(ByteReader("fuzz PiPL", resource.data), ByteOrder::BIG); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const ByteReader reader("fuzz", bytes);
  Expect([&] { ReadPe(bytes); });
  Expect([&] { ReadMachO(reader); });
  Expect([&] { ParseCodeSignature(reader); });
  Expect([&] { ReadResourceFile(reader); });
  Expect([&] { ReadPipl(reader, ByteOrder::LITTLE); });
  Expect([&] { ReadPipl(reader, ByteOrder::BIG); });
  Expect([&] { ParseXmlPlist("fuzz.plist", AsText(bytes)); });
  return 0;
}
