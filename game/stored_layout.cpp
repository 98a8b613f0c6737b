// SPDX-License-Identifier: GPL-3.0-or-later
// stored_layout.cpp -- reads and writes the text form of stored layouts.
#include "game/stored_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace quellrun {

namespace {

// ParseObject refuses an object whose depth is greater than this; the root object is depth 0.
constexpr int kMaxDepth = 32;

// A name starts with a letter or underscore. Later characters may also be digits or dots, so
// "Font.Name" reads as one name. The cast to unsigned char keeps the ctype calls defined for bytes
// above 127.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Yields -1 for any character that is not a hex digit. Callers use that both to stop a run of
// digits and to refuse a character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A recursive descent reader over one string_view, whose only state is pos_ and line_. Each reader
// first skips blanks and "//" comments through SkipBlanks, Peek or AtEnd, then advances pos_ past
// what it matched. Any mismatch throws ELayoutError carrying the current line.
class TParser {
 public:
  TParser(std::string_view text, const TLayoutFileReader& files) : text_(text), files_(files) {}

  // The text holds exactly one root object: anything after its "end" other than blanks and
  // comments is refused.
  TLayoutObject ParseRoot() {
    TLayoutObject root = ParseObject(0);
    SkipBlanks();
    if (pos_ < text_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  // line_ grows only in SkipBlanks and in InlineBinary, so the message gives the line where
  // reading stopped.
  [[noreturn]] void Fail(const std::string& what) const {
    throw ELayoutError("Layout line " + std::to_string(line_) + ": " + what);
  }

  // A "//" comment runs up to the line break but leaves it in place, so the next pass counts the
  // line. A lone '/' stops the skipping and is left for the caller to refuse.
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

  // Yields '\0' at the end of the text. That matches no value start, so ParseValue then fails with
  // "a value expected".
  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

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

  // Matches without regard to case and does not consume. The word must not run on into a name
  // character, so "endx" is not "end" and "objects" is not "object". Callers then advance pos_ by
  // the word's length.
  bool PeekWord(std::string_view word) {
    SkipBlanks();
    // pos_ never exceeds the text size after SkipBlanks, so this subtraction cannot wrap.
    if (text_.size() - pos_ < word.size()) return false;
    if (!SameLayoutName(text_.substr(pos_, word.size()), word)) return false;
    const std::size_t after = pos_ + word.size();
    return after >= text_.size() || !IsIdentChar(text_[after]);
  }

  // Reads "object Name: Class", then properties and child objects in any order until "end". They
  // go to separate lists, so how they were interleaved is lost; the formatter writes all
  // properties first.
  TLayoutObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail("objects nested too deeply");
    if (!PeekWord("object")) Fail("'object' expected");
    // Six is the length of "object", already matched by PeekWord.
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

  // Add appends, so a repeated name is kept twice and Find returns the first.
  void ParseProperty(TLayoutProperties& props, int depth) {
    std::string name = Identifier();
    Expect('=');
    props.Add(std::move(name), ParseValue(depth));
  }

  // The first character after blanks chooses the kind. An unquoted word such as True becomes an
  // identifier, not a boolean. Control never falls off the end because Fail does not return.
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

  // No blanks are skipped inside the quotes, and a doubled quote stands for one: 'it''s' reads as
  // it's. A line break or the end of the text before the closing quote is refused, so strings stay
  // on one line.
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

  // An optional '-' comes first, then an optional '$' for hex: "-$1F" is -31, while "$-1" fails
  // with "digits expected". For hex, the number of digits written is kept, so "$00FF" stores 255
  // with 4, and the formatter writes $00FF again. Decimal keeps 0.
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
    const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, magnitude, base);
    // The magnitude may be at most 2^63-1 either way, so negating it below cannot overflow.
    if (ec != std::errc() || end != text_.data() + pos_ ||
        magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      Fail("number out of range");
    const auto v = static_cast<std::int64_t>(magnitude);
    return TLayoutValue::MakeInteger(negative ? -v : v, base == 16 ? static_cast<int>(pos_ - start) : 0);
  }

  // "[]" is an empty set, and elements must be names separated by commas. "[a,]" fails because a
  // name is expected after the comma.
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
      // Whatever character follows an element is consumed; anything but ']' or ',' then fails.
      ++pos_;
      if (c == ']') return TLayoutValue::MakeSet(std::move(elements));
      if (c != ',') Fail("',' or ']' expected");
    }
  }

  // Reads hex digit pairs up to '}', ignoring blanks and line breaks, and a pair may be split by a
  // space: "A B" is one byte, 0xAB. Comments are not recognised here. The most bytes finished on
  // any one line is kept as a layout hint. For example, "{\n0102\n03\n}" gives bytes 01 02 03 with
  // runs 0, 2, 1, so the hint is 2. A block with no bytes gets 32.
  TLayoutValue InlineBinary() {
    ++pos_;
    std::vector<std::uint8_t> bytes;
    int high = -1;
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
    if (high >= 0) Fail("odd number of hex digits in a binary block");
    longest = std::max(longest, run);
    return TLayoutValue::MakeBinary(std::move(bytes), longest > 0 ? static_cast<int>(longest) : 32);
  }

  // The name is checked with IsSafeLayoutFileName before the reader is asked for it. A files_ that
  // tests false, or a read that reports failure, is refused.
  TLayoutValue FileBinary() {
    ++pos_;
    if (Peek() != '\'') Fail("a quoted file name expected after '@'");
    std::string file = QuotedString();
    if (!IsSafeLayoutFileName(file)) Fail("unusable data file name '" + file + "'");
    std::vector<std::uint8_t> bytes;
    if (!files_ || !files_(file, bytes)) Fail("data file '" + file + "' not found");
    return TLayoutValue::MakeFileBinary(std::move(bytes), std::move(file));
  }

  // '<' starts zero or more "item ... end" blocks, closed by '>'. Items hold only properties. Each
  // property's values are read one depth further in.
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

  // Both are references to caller data, which must stay alive while the parser reads; ParseLayout
  // keeps the parser within a single call.
  std::string_view text_;
  const TLayoutFileReader& files_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Writes the grammar TParser reads into out_, two spaces per indent level. Each object writes its
// properties before its children, then "end" at its own indent.
class TFormatter {
 public:
  explicit TFormatter(const TLayoutFileWriter& files) : files_(files) {}

  void Object(const TLayoutObject& obj, int indent) {
    Indent(indent);
    out_ += "object " + obj.Name + ": " + obj.ClassName + "\n";
    Properties(obj.Properties, indent + 1);
    for (const auto& child : obj.Children) Object(child, indent + 1);
    Indent(indent);
    out_ += "end\n";
  }

  std::string& Text() { return out_; }

 private:
  void Indent(int level) { out_.append(static_cast<std::size_t>(level) * 2, ' '); }

  void Properties(const TLayoutProperties& props, int indent) {
    for (const auto& p : props.List) {
      Indent(indent);
      out_ += p.Name + " = ";
      Value(p.Value, indent);
      out_ += '\n';
    }
  }

  void Value(const TLayoutValue& v, int indent) {
    switch (v.Kind) {
      case TLayoutValueKind::Integer:
        // Hex form is used only when a digit count is known and the value is not negative;
        // negatives are written in decimal. Digits come out in upper case, and the count pads
        // without ever truncating. For example, 255 with 4 digits becomes "FF", padded to "$00FF".
        // Zero yields no digits from the loop, and padding supplies them.
        if (v.HexDigits > 0 && v.Integer >= 0) {
          static constexpr char kDigits[] = "0123456789ABCDEF";
          std::string hex;
          for (std::uint64_t n = static_cast<std::uint64_t>(v.Integer); n != 0; n >>= 4) hex.insert(hex.begin(), kDigits[n & 15]);
          while (hex.size() < static_cast<std::size_t>(v.HexDigits)) hex.insert(hex.begin(), '0');
          out_ += '$' + hex;
        } else {
          out_ += std::to_string(v.Integer);
        }
        break;
      case TLayoutValueKind::Identifier:
        out_ += v.Text;
        break;
      case TLayoutValueKind::String:
        Quoted(v.Text);
        break;
      case TLayoutValueKind::Set:
        out_ += '[';
        for (std::size_t i = 0; i < v.Elements.size(); ++i) out_ += (i ? ", " : "") + v.Elements[i];
        out_ += ']';
        break;
      case TLayoutValueKind::Binary:
        // The writer receives the bytes under File as each value is formatted. A later value that
        // throws therefore leaves earlier data files already handed over.
        if (!v.File.empty()) {
          if (!files_) throw ELayoutError("Layout: no place to write data file '" + v.File + "'");
          if (!IsSafeLayoutFileName(v.File)) throw ELayoutError("Layout: unusable data file name '" + v.File + "'");
          files_(v.File, v.Bytes);
          out_ += '@';
          Quoted(v.File);
        } else {
          Hex(v.Bytes, v.BytesPerLine > 0 ? v.BytesPerLine : 32, indent + 1);
        }
        break;
      case TLayoutValueKind::Collection:
        out_ += "<\n";
        for (const auto& item : v.Items) {
          Indent(indent + 1);
          out_ += "item\n";
          Properties(item.Properties, indent + 2);
          Indent(indent + 1);
          out_ += "end\n";
        }
        Indent(indent);
        out_ += '>';
        break;
    }
  }

  // A quote is doubled as the parser expects. Line breaks throw because QuotedString refuses them.
  void Quoted(const std::string& s) {
    out_ += '\'';
    for (char c : s) {
      if (c == '\n' || c == '\r') throw ELayoutError("Layout: a line break cannot be stored in a string");
      if (c == '\'') out_ += '\'';
      out_ += c;
    }
    out_ += '\'';
  }

  // Starts a new indented line every perLine bytes and puts a space between groups of four. With
  // perLine 8 and ten bytes, the lines read "00010203 04050607" and "0809". The closing brace goes
  // one level out, and an empty block is "{", a line break and "}".
  void Hex(const std::vector<std::uint8_t>& bytes, int perLine, int indent) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out_ += "{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % static_cast<std::size_t>(perLine) == 0) {
        out_ += '\n';
        Indent(indent);
      } else if (i % 4 == 0) {
        out_ += ' ';
      }
      out_ += kDigits[bytes[i] >> 4];
      out_ += kDigits[bytes[i] & 15];
    }
    out_ += '\n';
    Indent(indent - 1);
    out_ += '}';
  }

  const TLayoutFileWriter& files_;
  std::string out_;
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

TLayoutValue TLayoutValue::MakeFileBinary(std::vector<std::uint8_t> bytes, std::string file) {
  // Kind Binary with File set: the formatter then writes the bytes to that data file rather than
  // inline.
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

// Keeps insertion order and does not merge a duplicate name.
void TLayoutProperties::Add(std::string name, TLayoutValue value) {
  List.push_back({std::move(name), std::move(value)});
}

// Compares names without regard to case and returns the first match, or null when none matches.
const TLayoutValue* TLayoutProperties::Find(std::string_view name) const {
  for (const auto& p : List)
    if (SameLayoutName(p.Name, name)) return &p.Value;
  return nullptr;
}

// The same case-blind, first-match rule as Find, over the child objects.
const TLayoutObject* TLayoutObject::FindChild(std::string_view name) const {
  for (const auto& c : Children)
    if (SameLayoutName(c.Name, name)) return &c;
  return nullptr;
}

TLayoutObject ParseLayout(std::string_view text, const TLayoutFileReader& files) {
  return TParser(text, files).ParseRoot();
}

// Each line of the comment becomes a "// " line ahead of the root, which the parser skips as a
// comment. For example, "a\nb" writes "// a" and "// b". A trailing line break adds no empty line,
// and an empty comment writes nothing.
std::string FormatLayout(const TLayoutObject& root, std::string_view comment, const TLayoutFileWriter& files) {
  TFormatter f(files);
  std::string_view rest = comment;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    f.Text() += "// " + std::string(rest.substr(0, nl)) + "\n";
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  }
  f.Object(root, 0);
  return std::move(f.Text());
}

// Compares byte by byte with tolower, so lengths must match and only single-byte case differences
// are ignored.
bool SameLayoutName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Accepts a relative path of '/'-separated parts, each non-empty, not "." or "..", and made only
// of letters, digits, '.', '_' and '-'. So "maps/level_1.bin" passes. "/x", "../x", "a//b", "a/"
// and names with a backslash fail. The loop ends when start passes the size, just after the last
// part.
bool IsSafeLayoutFileName(std::string_view file) {
  if (file.empty() || file.front() == '/') return false;
  std::size_t start = 0;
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
