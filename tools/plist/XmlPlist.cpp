/*
 * Reads XML property lists into a tree of PlistValue, and supplies the escaping and base64
 * conversions for text and data. PlistParser is a recursive-descent parser with a single cursor,
 * at_, that only moves forward: nextTag consumes a tag, and parseValue receives the name of a tag
 * already consumed and reads on to the end of that element. A failure is thrown as a FormatError
 * that names the source, so no partial tree is returned.
 */
#include "XmlPlist.h"

#include <algorithm>
#include <cctype>

#include "Bytes.h"

namespace pelund {
namespace {

// The order matters: the first CONTENT_ENTITIES rows are the ones XmlEscaped writes, while
// unescape accepts every row.
constexpr std::pair<std::string_view, char> ENTITIES[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
// Element content needs only these escaped; the others are for attributes.
constexpr size_t CONTENT_ENTITIES = 3;

// Holds a reference to the source name and a view of the text, so both must outlive the parser.
class PlistParser {
 public:
  PlistParser(const std::string& source, std::string_view text) : source_(source), text_(text) {}

  PlistValue parseDocument() {
    skipProlog();
    expectTag("plist");
    PlistValue root = parseValue(nextTag());
    if (nextTag() != "/plist") fail("expected </plist> after the root value");
    skipSpace();
    if (at_ != text_.size()) fail("text after </plist>");
    return root;
  }

 private:
  // The offset is where the cursor stands, which after nextTag is just past the tag complained
  // about. For a bad entity it is the start of the element's text, as elementText moves on after
  // unescaping.
  [[noreturn]] void fail(const std::string& what) const {
    throw FormatError(source_ + ": at offset " + std::to_string(at_) + ": " + what);
  }

  void skipSpace() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  void skipProlog() {
    for (;;) {
      skipSpace();
      // The cursor never passes the end of the text, so substr cannot throw here; at the end it
      // gives an empty view and the loop returns.
      if (text_.substr(at_, 2) == "<?" || text_.substr(at_, 2) == "<!") {
        size_t end = text_.find('>', at_);
        if (end == std::string_view::npos) fail("unterminated declaration");
        at_ = end + 1;
      } else {
        return;
      }
    }
  }

  // The next tag's name, with any attributes dropped; "name/" for an empty element.
  std::string nextTag() {
    skipSpace();
    if (at_ >= text_.size() || text_[at_] != '<') fail("expected a tag");
    size_t end = text_.find('>', at_);
    if (end == std::string_view::npos) fail("unterminated tag");
    std::string_view inside = text_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    bool empty = !inside.empty() && inside.back() == '/';
    // `<plist version="1.0">` gives "plist", `<dict />` gives "dict/" and `</dict>` gives "/dict".
    // The search starts at 1 for a closing tag, or its leading slash would end the name at once.
    std::string name(inside.substr(0, inside.find_first_of(" \t\r\n/", inside[0] == '/' ? 1 : 0)));
    return empty ? name + "/" : name;
  }

  void expectTag(const std::string& name) {
    if (nextTag() != name) fail("expected <" + name + ">");
  }

  std::string elementText(const std::string& name) {
    size_t end = text_.find("</" + name + ">", at_);
    if (end == std::string_view::npos) fail("<" + name + "> is not closed");
    std::string text = unescape(text_.substr(at_, end - at_));
    // The 3 stands for the characters of `</` and `>` around the name.
    at_ = end + name.size() + 3;
    return text;
  }

  std::string unescape(std::string_view raw) const {
    std::string text;
    // Each entity is replaced once and its result is not scanned again, so `&amp;lt;` becomes
    // `&lt;` and not `<`.
    for (size_t i = 0; i < raw.size();) {
      if (raw[i] != '&') {
        text += raw[i++];
        continue;
      }
      bool known = false;
      for (auto [entity, character] : ENTITIES) {
        if (raw.substr(i, entity.size()) == entity) {
          text += character;
          i += entity.size();
          known = true;
          break;
        }
      }
      // Numeric references such as `&#38;` end here too.
      if (!known) fail("unknown character entity");
    }
    return text;
  }

  // `depth` counts the arrays and dictionaries around the value.
  PlistValue parseValue(const std::string& tag, size_t depth = 0) {
    // Checked before going deeper, which bounds the recursion. The root has depth 0, so 256 nested
    // containers pass and the 257th fails. Empty-element tags such as `<array/>` do not recurse
    // and are not counted.
    if ((tag == "array" || tag == "dict") && depth == PLIST_MAX_DEPTH) {
      fail("arrays and dictionaries nest deeper than " + std::to_string(PLIST_MAX_DEPTH));
    }
    // Starts as an empty string value, which is already the right result for `<string/>`.
    PlistValue value;
    if (tag == "string") {
      value.text = elementText(tag);
    } else if (tag == "string/") {
    } else if (tag == "integer" || tag == "real") {
      value.kind = tag == "integer" ? PlistValue::Kind::INTEGER : PlistValue::Kind::REAL;
      value.text = elementText(tag);
    } else if (tag == "true/" || tag == "false/") {
      value.kind = PlistValue::Kind::BOOLEAN;
      value.boolean = tag == "true/";
    } else if (tag == "data") {
      value.kind = PlistValue::Kind::DATA;
      value.text = DecodeBase64(source_, elementText(tag));
    } else if (tag == "array") {
      value.kind = PlistValue::Kind::ARRAY;
      // nextTag also consumes the closing tag that ends the loop, so the cursor is left after the
      // array.
      for (std::string next = nextTag(); next != "/array"; next = nextTag())
        value.items.push_back(parseValue(next, depth + 1));
    } else if (tag == "dict") {
      value.kind = PlistValue::Kind::DICT;
      for (std::string next = nextTag(); next != "/dict"; next = nextTag()) {
        if (next != "key") fail("expected <key> in <dict>");
        std::string key = elementText("key");
        // Checked before the value is parsed. It keeps keys unique, so find has one possible
        // answer.
        if (value.find(key) != nullptr) fail("key '" + key + "' appears twice");
        // If the value is missing, the next tag is `/dict` or `key`, which parseValue refuses as
        // unexpected.
        value.entries.push_back({key, parseValue(nextTag(), depth + 1)});
      }
    } else if (tag == "array/" || tag == "dict/") {
      value.kind = tag == "array/" ? PlistValue::Kind::ARRAY : PlistValue::Kind::DICT;
    } else {
      fail("unexpected <" + tag + ">");
    }
    return value;
  }

  const std::string& source_;
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

// Gives null for a missing key and also for a value that is not a dictionary, as the parser fills
// `entries` for dictionaries alone. The pointer leads into this value.
const PlistValue* PlistValue::find(std::string_view key) const {
  for (const auto& [name, value] : entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

PlistValue ParseXmlPlist(const std::string& source, std::string_view text) {
  return PlistParser(source, text).parseDocument();
}

// Collects 6 bits per digit and emits a byte as soon as 8 are there. For "TWE=" the count of
// waiting bits goes 6, then 12 down to 4, then 10 down to 2, giving "Ma". White space is skipped,
// so wrapped lines decode.
std::string DecodeBase64(const std::string& source, std::string_view text) {
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  size_t padding = 0;
  for (char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z')
      digit = c - 'A';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      digit = c - '0' + 52;
    else if (c == '+')
      digit = 62;
    else if (c == '/')
      digit = 63;
    else if (c == '=') {
      ++padding;
      continue;
    } else if (std::isspace(static_cast<unsigned char>(c)))
      continue;
    else
      throw FormatError(source + ": '" + std::string(1, c) + "' is not a base64 digit");
    if (padding != 0) throw FormatError(source + ": base64 digits after '=' padding");
    // Bits already emitted drift upwards and fall off the 32-bit value; the mask below keeps them
    // out of later bytes.
    group = (group << 6) | static_cast<uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xff);
    }
  }
  // Two or three digits in the last group leave 4 or 2 bits over, and a full group leaves none. A
  // single digit leaves 6, too few for a byte, so it is refused.
  if (padding > 2 || bits >= 6) throw FormatError(source + ": base64 data ends mid-group");
  return bytes;
}

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // Searches the first three rows, so quotes are copied unchanged. The result suits element
    // content, not attribute values.
    const auto* entity = std::find_if(ENTITIES, ENTITIES + CONTENT_ENTITIES, [c](auto e) { return e.second == c; });
    if (entity != ENTITIES + CONTENT_ENTITIES) {
      escaped += entity->first;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string Base64(std::span<const uint8_t> data) {
  // A character's position is its digit value, matching the ranges in DecodeBase64.
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < data.size(); i += 3) {
    // Packs up to three bytes into 24 bits, missing ones as zero, then cuts them into four digits.
    // The single byte 0x4d gives "TQ==", with '=' in place of each digit that would hold no input
    // bits.
    uint32_t group = uint32_t{data[i]} << 16;
    if (i + 1 < data.size()) group |= uint32_t{data[i + 1]} << 8;
    if (i + 2 < data.size()) group |= data[i + 2];
    text += ALPHABET[(group >> 18) & 63];
    text += ALPHABET[(group >> 12) & 63];
    text += i + 1 < data.size() ? ALPHABET[(group >> 6) & 63] : '=';
    text += i + 2 < data.size() ? ALPHABET[group & 63] : '=';
  }
  return text;
}

}  // namespace pelund
