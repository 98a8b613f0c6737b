// SPDX-License-Identifier: GPL-3.0-or-later
// stored_layout.h -- the text form of a window's stored layout: objects, their properties and
// item collections, with binary blocks kept exact (inline hex, or a data file of their own).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quellrun {

// A layout text that cannot be read, or a value that does not fit its property. The message
// names the line of the text where it can.
class ELayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TLayoutItem;

enum class TLayoutValueKind {
  Integer,     // 1280, -5, $00FF00FF
  Identifier,  // True, alClient
  String,      // 'Gero1'
  Set,         // [doFullScreen, doCenter]
  Binary,      // { 4B000000 ... } or @'pictures/Main/Gero1.picdata'
  Collection,  // < item ... end >
};

struct TLayoutValue {
  TLayoutValueKind Kind = TLayoutValueKind::Integer;
  std::int64_t Integer = 0;
  std::string Text;                  // Identifier, String
  std::vector<std::string> Elements;  // Set
  std::vector<std::uint8_t> Bytes;   // Binary
  std::vector<TLayoutItem> Items;    // Collection

  // Writing hints, which reading restores: an integer written as $ and this many hex digits
  // (0: decimal); a binary block written into this data file (empty: inline) with this many
  // bytes on each inline line.
  int HexDigits = 0;
  std::string File;
  int BytesPerLine = 32;

  static TLayoutValue MakeInteger(std::int64_t v, int hexDigits = 0);
  static TLayoutValue MakeIdentifier(std::string v);
  static TLayoutValue MakeBoolean(bool v);
  static TLayoutValue MakeString(std::string v);
  static TLayoutValue MakeSet(std::vector<std::string> elements);
  static TLayoutValue MakeBinary(std::vector<std::uint8_t> bytes, int bytesPerLine = 32);
  static TLayoutValue MakeFileBinary(std::vector<std::uint8_t> bytes, std::string file);
  static TLayoutValue MakeCollection(std::vector<TLayoutItem> items);

  friend bool operator==(const TLayoutValue&, const TLayoutValue&);
};

struct TLayoutProperty {
  std::string Name;  // may be dotted: Display.Width, Picture.Data
  TLayoutValue Value;
  friend bool operator==(const TLayoutProperty&, const TLayoutProperty&) = default;
};

// Properties in stored order; a lookup finds the first of a name (ignoring case).
class TLayoutProperties {
 public:
  std::vector<TLayoutProperty> List;

  void Add(std::string name, TLayoutValue value);
  const TLayoutValue* Find(std::string_view name) const;
  friend bool operator==(const TLayoutProperties&, const TLayoutProperties&) = default;
};

struct TLayoutItem {
  TLayoutProperties Properties;
  friend bool operator==(const TLayoutItem&, const TLayoutItem&) = default;
};

struct TLayoutObject {
  std::string Name;       // DXDraw
  std::string ClassName;  // TDXDraw
  TLayoutProperties Properties;
  std::vector<TLayoutObject> Children;

  // The direct child of that name (ignoring case), or null.
  const TLayoutObject* FindChild(std::string_view name) const;
  friend bool operator==(const TLayoutObject&, const TLayoutObject&) = default;
};

// Gives the bytes of a data file named in the text (a path relative to where the layout
// lives); false when there is no such file.
using TLayoutFileReader = std::function<bool(const std::string& file, std::vector<std::uint8_t>& bytes)>;

// Reads a layout text. Data files named with @'...' are read through `files`; without it
// they are an error. Raises ELayoutError.
TLayoutObject ParseLayout(std::string_view text, const TLayoutFileReader& files = {});

// Names in a layout (objects, properties, True/False) compare ignoring ASCII case.
bool SameLayoutName(std::string_view a, std::string_view b);

// Whether a data file name may be used: a relative path of letters, digits, '.', '_', '-'
// and '/', with no empty, "." or ".." part.
bool IsSafeLayoutFileName(std::string_view file);

}  // namespace quellrun
