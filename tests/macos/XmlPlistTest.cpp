#include <gtest/gtest.h>

#include "Bytes.h"
#include "XmlPlist.h"

namespace pelund {
namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

TEST(XmlPlist, ReadsNestedValuesOfEveryKind) {
  const std::string text =
      std::string(kHeader) +
      "<plist version=\"1.0\"><dict>\n"
      "  <key>name</key><string>a &amp; &lt;b&gt;</string>\n"
      "  <key>empty</key><string/>\n"
      "  <key>inner</key><dict><key>hash</key><data>\n  Zm9v\n  </data><key>on</key><true/></dict>\n"
      "  <key>list</key><array><integer>7</integer><real>1.5</real><false/></array>\n"
      "</dict></plist>\n";
  const PlistValue root = ParseXmlPlist("test.plist", text);
  ASSERT_EQ(root.kind, PlistValue::Kind::Dict);
  ASSERT_EQ(root.entries.size(), 4u);
  EXPECT_EQ(root.Find("name")->text, "a & <b>");
  EXPECT_EQ(root.Find("empty")->text, "");
  EXPECT_EQ(root.Find("inner")->Find("hash")->text, "foo");
  EXPECT_TRUE(root.Find("inner")->Find("on")->boolean);
  const PlistValue* list = root.Find("list");
  ASSERT_EQ(list->items.size(), 3u);
  EXPECT_EQ(list->items[0].kind, PlistValue::Kind::Integer);
  EXPECT_EQ(list->items[1].text, "1.5");
  EXPECT_EQ(list->items[2].kind, PlistValue::Kind::Boolean);
  EXPECT_FALSE(list->items[2].boolean);
  EXPECT_EQ(root.Find("missing"), nullptr);
}

TEST(XmlPlist, RejectsMalformedDocumentsNamingTheFile) {
  const char* bodies[] = {
      "<plist><dict><key>a</key><string>x</string>",                         // unclosed
      "<plist><dict><key>a</key><true/><key>a</key><true/></dict></plist>",  // duplicate key
      "<plist><dict><string>x</string></dict></plist>",                      // value without key
      "<plist><string>x &bogus; y</string></plist>",
      "<plist><true/></plist> trailing",
      "<plist><date>2026</date></plist>",
      "<plist><data>@@</data></plist>",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    try {
      ParseXmlPlist("bad.plist", std::string(kHeader) + body);
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
      EXPECT_NE(std::string(error.what()).find("bad.plist"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace pelund
