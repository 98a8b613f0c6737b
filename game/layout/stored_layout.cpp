// SPDX-License-Identifier: GPL-3.0-or-later
// stored_layout.cpp -- reads and writes the text form of stored layouts.
#include "game/layout/stored_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace quellrun {

namespace {

// Caps how deep ParseObject recurses into nested objects: the root has depth 0, and a child that
// would sit at depth 33 is refused.
constexpr int kMaxDepth = 32;

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Dots count as name characters, so a dotted property name such as Display.Width reads as one
// identifier; a name may still not begin with a dot or a digit.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The value of one hex digit in either case, or -1 for any other character, which callers use to
// stop a hex scan or to reject a binary block.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Recursive-descent reader over one layout text: pos_ is the read offset and line_ the 1-based
// line named in errors. Peek, PeekWord, Identifier and AtEnd skip blanks first, so blanks and //
// comments may stand between tokens.
class TParser {
 public:
  TParser(std::string_view text, const TLayoutFileReader& files) : text_(text), files_(files) {}

  // Exactly one root object is read; anything but blanks or comments after its closing 'end' is an
  // error.
  TLayoutObject ParseRoot() {
    TLayoutObject root = ParseObject(0);
    SkipBlanks();
    if (pos_ < text_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw ELayoutError("Layout line " + std::to_string(line_) + ": " + what);
  }

  // Each newline is counted into line_. A // comment runs up to its newline without consuming it,
  // so that newline is still counted on the next pass.
  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }

  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // Consumes exactly the expected character after skipping blanks; a mismatch, end of text
  // included, fails.
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("'") + c + "' expected");
    ++pos_;
  }

  std::string Identifier() {
    SkipBlanks();
    if (pos_ >= text_.size() || !IsIdentStart(text_[pos_])) Fail("a name expected");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // Tests for a keyword, ignoring case, without consuming it. The word must end there, so
  // "objects" or "end.Left" do not match "object" or "end". The caller advances pos_ by the word's
  // length itself.
  bool PeekWord(std::string_view word) {
    SkipBlanks();
    if (text_.size() - pos_ < word.size()) return false;
    if (!SameLayoutName(text_.substr(pos_, word.size()), word)) return false;
    const std::size_t after = pos_ + word.size();
    return after >= text_.size() || !IsIdentChar(text_[after]);
  }

  // Reads "object Name: Class", then any mix of nested objects and properties up to 'end'. Each
  // list keeps its stored order, but the order between properties and children is not kept.
  TLayoutObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail("objects nested too deeply");
    if (!PeekWord("object")) Fail("'object' expected");
    // PeekWord has already skipped blanks, so pos_ sits on the keyword's first letter.
    pos_ += 6;
    TLayoutObject obj;
    obj.Name = Identifier();
    Expect(':');
    obj.ClassName = Identifier();
    for (;;) {
      if (AtEnd()) Fail("'end' expected");
      if (PeekWord("end")) {
        pos_ += 3;
        return obj;
      }
      if (PeekWord("object")) {
        obj.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      ParseProperty(obj.Properties, depth);
    }
  }

  void ParseProperty(TLayoutProperties& props, int depth) {
    std::string name = Identifier();
    Expect('=');
    props.Add(std::move(name), ParseValue(depth));
  }

  // Picks the value kind from its first character: a quote, '-', '$' or a digit, '[', '{', '@',
  // '<', or a name start for identifiers such as True or alClient.
  TLayoutValue ParseValue(int depth) {
    const char c = Peek();
    if (c == '\'') return TLayoutValue::MakeString(QuotedString());
    if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) return Integer();
    if (c == '[') return SetValue();
    if (c == '{') return InlineBinary();
    if (c == '@') return FileBinary();
    if (c == '<') return Collection(depth);
    if (IsIdentStart(c)) return TLayoutValue::MakeIdentifier(Identifier());
    Fail("a value expected");
  }

  // Called with pos_ on the opening quote. A string may not cross a line, and a doubled quote
  // stands for one, so 'it''s' reads as it's.
  std::string QuotedString() {
    ++pos_;  // opening quote
    std::string out;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '\'') {
        if (pos_ < text_.size() && text_[pos_] == '\'') {
          out += '\'';
          ++pos_;
          continue;
        }
        return out;
      }
      out += c;
    }
  }

  // Reads an optional '-', an optional '$' for hex, then digits. For hex the digit count is kept
  // as a writing hint, so -$00FF gives -255 with HexDigits 4, while 255 gives HexDigits 0.
  TLayoutValue Integer() {
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    int base = 10;
    if (pos_ < text_.size() && text_[pos_] == '$') {
      base = 16;
      ++pos_;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (base == 16 ? HexValue(text_[pos_]) >= 0
                                               : std::isdigit(static_cast<unsigned char>(text_[pos_])) != 0))
      ++pos_;
    if (pos_ == start) Fail("digits expected");
    std::uint64_t magnitude = 0;
    // Overflow past 64 bits shows in ec. A magnitude above the signed maximum is refused as well,
    // so negating it below cannot overflow.
    const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, magnitude, base);
    if (ec != std::errc() || end != text_.data() + pos_ ||
        magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      Fail("number out of range");
    const auto v = static_cast<std::int64_t>(magnitude);
    return TLayoutValue::MakeInteger(negative ? -v : v, base == 16 ? static_cast<int>(pos_ - start) : 0);
  }

  // "[]" is an empty set; otherwise names separated by commas run up to ']', so [doFullScreen,
  // doCenter] gives two elements.
  TLayoutValue SetValue() {
    ++pos_;
    std::vector<std::string> elements;
    if (Peek() == ']') {
      ++pos_;
      return TLayoutValue::MakeSet(std::move(elements));
    }
    for (;;) {
      elements.push_back(Identifier());
      const char c = Peek();
      // The separator is consumed before it is checked; anything but ',' or ']' then fails.
      ++pos_;
      if (c == ']') return TLayoutValue::MakeSet(std::move(elements));
      if (c != ',') Fail("',' or ']' expected");
    }
  }

  // Pairs of hex digits become bytes. Blanks and line breaks between them are ignored, but line
  // breaks still count into line_.
  TLayoutValue InlineBinary() {
    ++pos_;
    std::vector<std::uint8_t> bytes;
    int high = -1;
    // longest keeps the most bytes finished on any one line, as the BytesPerLine hint: "{ 4B00
    // 01\n 02 }" has 3 bytes on its first line and 1 on its second, giving 3. A block with no
    // bytes keeps the default 32.
    std::size_t longest = 0, run = 0;
    for (;;) {
      if (pos_ >= text_.size()) Fail("'}' expected");
      const char c = text_[pos_++];
      if (c == '}') break;
      if (c == '\n') {
        ++line_;
        longest = std::max(longest, run);
        run = 0;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      const int v = HexValue(c);
      if (v < 0) Fail("hex digit expected in a binary block");
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
        high = -1;
        ++run;
      }
    }
    // A digit left without its pair at the closing brace fails rather than being dropped.
    if (high >= 0) Fail("odd number of hex digits in a binary block");
    longest = std::max(longest, run);
    return TLayoutValue::MakeBinary(std::move(bytes), longest > 0 ? static_cast<int>(longest) : 32);
  }

  // Reads @'file'. The name passes IsSafeLayoutFileName before the reader is asked, and an empty
  // reader counts as a missing file. The name stays in File, so the value compares and writes back
  // as a data-file block.
  TLayoutValue FileBinary() {
    ++pos_;
    if (Peek() != '\'') Fail("a quoted file name expected after '@'");
    std::string file = QuotedString();
    if (!IsSafeLayoutFileName(file)) Fail("unusable data file name '" + file + "'");
    std::vector<std::uint8_t> bytes;
    if (!files_ || !files_(file, bytes)) Fail("data file '" + file + "' not found");
    return TLayoutValue::MakeFileBinary(std::move(bytes), std::move(file));
  }

  // Reads "< item Name = value ... end ... >"; "<>" is an empty collection, and an item holds only
  // properties, never objects.
  TLayoutValue Collection(int depth) {
    ++pos_;
    std::vector<TLayoutItem> items;
    for (;;) {
      if (Peek() == '>') {
        ++pos_;
        return TLayoutValue::MakeCollection(std::move(items));
      }
      if (!PeekWord("item")) Fail("'item' or '>' expected");
      pos_ += 4;
      TLayoutItem item;
      for (;;) {
        if (AtEnd()) Fail("'end' expected");
        if (PeekWord("end")) {
          pos_ += 3;
          break;
        }
        ParseProperty(item.Properties, depth + 1);
      }
      items.push_back(std::move(item));
    }
  }

  // Views the caller's text and refers to the caller's reader, so both must outlive the parser;
  // ParseLayout keeps them for the whole parse.
  std::string_view text_;
  const TLayoutFileReader& files_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

TLayoutValue TLayoutValue::MakeInteger(std::int64_t v, int hexDigits) {
  TLayoutValue r;
  r.Kind = TLayoutValueKind::Integer;
  r.Integer = v;
  r.HexDigits = hexDigits;
  return r;
}

TLayoutValue TLayoutValue::MakeIdentifier(std::string v) {
  TLayoutValue r;
  r.Kind = TLayoutValueKind::Identifier;
  r.Text = std::move(v);
  return r;
}

// Booleans are stored as the identifiers True and False, which are compared with SameLayoutName.
TLayoutValue TLayoutValue::MakeBoolean(bool v) { return MakeIdentifier(v ? "True" : "False"); }

TLayoutValue TLayoutValue::MakeString(std::string v) {
  TLayoutValue r;
  r.Kind = TLayoutValueKind::String;
  r.Text = std::move(v);
  return r;
}

TLayoutValue TLayoutValue::MakeSet(std::vector<std::string> elements) {
  TLayoutValue r;
  r.Kind = TLayoutValueKind::Set;
  r.Elements = std::move(elements);
  return r;
}

TLayoutValue TLayoutValue::MakeBinary(std::vector<std::uint8_t> bytes, int bytesPerLine) {
  TLayoutValue r;
  r.Kind = TLayoutValueKind::Binary;
  r.Bytes = std::move(bytes);
  r.BytesPerLine = bytesPerLine;
  return r;
}

// Built as a binary value with the default 32 bytes per line; a non-empty File marks it as read
// from a data file.
TLayoutValue TLayoutValue::MakeFileBinary(std::vector<std::uint8_t> bytes, std::string file) {
  TLayoutValue r = MakeBinary(std::move(bytes));
  r.File = std::move(file);
  return r;
}

TLayoutValue TLayoutValue::MakeCollection(std::vector<TLayoutItem> items) {
  TLayoutValue r;
  r.Kind = TLayoutValueKind::Collection;
  r.Items = std::move(items);
  return r;
}

bool operator==(const TLayoutValue& a, const TLayoutValue& b) {
  // Formatting hints (hex digits, bytes per line) do not change the value; the data file
  // name does, since it is part of what is stored.
  return a.Kind == b.Kind && a.Integer == b.Integer && a.Text == b.Text && a.Elements == b.Elements &&
         a.Bytes == b.Bytes && a.Items == b.Items && a.File == b.File;
}

// Appends without looking for an earlier property of the same name; Find then returns the first
// one stored.
void TLayoutProperties::Add(std::string name, TLayoutValue value) {
  List.push_back({std::move(name), std::move(value)});
}

// A linear scan in stored order, ignoring case, so "display.width" finds Display.Width; null when
// there is none.
const TLayoutValue* TLayoutProperties::Find(std::string_view name) const {
  for (const auto& p : List)
    if (SameLayoutName(p.Name, name)) return &p.Value;
  return nullptr;
}

const TLayoutObject* TLayoutObject::FindChild(std::string_view name) const {
  for (const auto& c : Children)
    if (SameLayoutName(c.Name, name)) return &c;
  return nullptr;
}

// A fresh parser for each call, so line numbering always starts at 1.
TLayoutObject ParseLayout(std::string_view text, const TLayoutFileReader& files) {
  return TParser(text, files).ParseRoot();
}

// Compares byte by byte through tolower, so only ASCII letters fold; strings of different lengths
// never match.
bool SameLayoutName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// "pictures/Main/Gero1.picdata" passes part by part, while "a//b", "a/" and "../x" fail on an
// empty or dot part, and a leading '/' fails at once.
bool IsSafeLayoutFileName(std::string_view file) {
  if (file.empty() || file.front() == '/') return false;
  std::size_t start = 0;
  // The last part ends at the text's end; start then moves past size and ends the loop. A trailing
  // '/' leaves an empty last part, which is refused.
  while (start <= file.size()) {
    const std::size_t slash = std::min(file.find('/', start), file.size());
    const std::string_view part = file.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace quellrun
