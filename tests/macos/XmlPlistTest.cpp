// The XML property-list reader and writer: every value kind, malformed documents and deep
// nesting refused, and what the writer's header and escaping make read back.
#include <gtest/gtest.h>

#include "Bytes.h"
#include "ThrowsMentioning.h"
#include "XmlPlist.h"

namespace pelund {
namespace {

// As Apple's tools write it, so that the reader is shown to skip what the writers' header holds.
constexpr char PROLOG[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

TEST(XmlPlist, ReadsNestedValuesOfEveryKind) {
  const std::string text =
      std::string(PROLOG) +
      "<plist version=\"1.0\"><dict>\n"
      "  <key>name</key><string>a &amp; &lt;b&gt;</string>\n"
      "  <key>empty</key><string/>\n"
      "  <key>inner</key><dict><key>hash</key><data>\n  Zm9v\n  </data><key>on</key><true/></dict>\n"
      "  <key>list</key><array><integer>7</integer><real>1.5</real><false/></array>\n"
      "</dict></plist>\n";
  const PlistValue root = ParseXmlPlist("test.plist", text);
  ASSERT_EQ(root.kind, PlistValue::Kind::DICT);
  ASSERT_EQ(root.entries.size(), 4u);
  EXPECT_EQ(root.find("name")->text, "a & <b>");
  EXPECT_EQ(root.find("empty")->text, "");
  EXPECT_EQ(root.find("inner")->find("hash")->text, "foo");
  EXPECT_TRUE(root.find("inner")->find("on")->boolean);
  const PlistValue* list = root.find("list");
  ASSERT_EQ(list->items.size(), 3u);
  EXPECT_EQ(list->items[0].kind, PlistValue::Kind::INTEGER);
  EXPECT_EQ(list->items[1].text, "1.5");
  EXPECT_EQ(list->items[2].kind, PlistValue::Kind::BOOLEAN);
  EXPECT_FALSE(list->items[2].boolean);
  EXPECT_EQ(root.find("missing"), nullptr);
}

TEST(XmlPlist, RejectsMalformedDocumentsNamingTheFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"<plist><dict><key>a</key><string>x</string>", "expected a tag"},
      {"<plist><dict><key>a</key><true/><key>a</key><true/></dict></plist>", "key 'a' appears twice"},
      {"<plist><dict><string>x</string></dict></plist>", "expected <key> in <dict>"},
      {"<plist><string>x &bogus; y</string></plist>", "unknown character entity"},
      {"<plist><true/></plist> trailing", "text after </plist>"},
      {"<plist><date>2026</date></plist>", "unexpected <date>"},
      {"<plist><data>@@</data></plist>", "'@' is not a base64 digit"},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    const std::string text = std::string(PROLOG) + body;
    EXPECT_THAT([&text] { ParseXmlPlist("bad.plist", text); }, ThrowsMentioning<FormatError>("bad.plist", expected));
  }
}

std::string Repeated(const std::string& text, size_t count) {
  std::string repeated;
  for (size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

TEST(XmlPlist, RefusesNestingDeeperThanItsLimit) {
  const auto nested = [](size_t depth) {
    return "<plist>" + Repeated("<array>", depth) + Repeated("</array>", depth) + "</plist>";
  };
  EXPECT_EQ(ParseXmlPlist("deep.plist", nested(PLIST_MAX_DEPTH)).items.size(), 1U);
  const std::string deeper = nested(PLIST_MAX_DEPTH + 1);
  EXPECT_THAT([&deeper] { ParseXmlPlist("deep.plist", deeper); },
              ThrowsMentioning<FormatError>("deep.plist", "nest deeper than 256"));
}

// What the writers put around a document and escape in it reads back as written.
TEST(XmlPlist, ReadsWhatTheWritersHeaderAndEscapingMake) {
  const std::string text =
      std::string(PLIST_HEADER) + "<string>" + XmlEscaped("a&b <c> \"d\"") + "</string>\n" + std::string(PLIST_FOOTER);
  EXPECT_EQ(ParseXmlPlist("written.plist", text).text, "a&b <c> \"d\"");
}

}  // namespace
}  // namespace pelund
