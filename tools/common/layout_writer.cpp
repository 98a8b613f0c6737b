// SPDX-License-Identifier: GPL-3.0-or-later
// layout_writer.cpp -- the game window's components described as a layout, and layouts
// written as text, in the form the reader in game/layout reads.
#include "tools/common/layout_writer.h"

#include <vector>

#include "engine/picture/dib.h"

namespace quellrun {
namespace {

// Builds the whole text in out_. It holds files_ by reference, so it must not outlive the writer
// passed to FormatLayout, which creates it locally. Objects nest recursively, and each object's
// "end" is written at the object's own indent.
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
  // Each level of indent is two spaces.
  void Indent(int level) { out_.append(static_cast<std::size_t>(level) * 2, ' '); }

  // Each property takes one line, "Name = value". Hex blocks and collections use `indent` to place
  // their own lines and closing bracket.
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
        // Hex is used only when HexDigits is set and the value is non-negative. Digits are
        // prepended least significant first and then zero-padded, but a longer value is never cut.
        // For example, 255 with 8 digits gives $000000FF, and 0 gives $00000000.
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
        // Set elements are written as they are, joined by ", ", without quotes.
        for (std::size_t i = 0; i < v.Elements.size(); ++i) out_ += (i ? ", " : "") + v.Elements[i];
        out_ += ']';
        break;
      case TLayoutValueKind::Binary:
        // Both checks run before files_ is called, so no data file is written for a value that
        // would fail.
        if (!v.File.empty()) {
          if (!files_) throw ELayoutError("Layout: no place to write data file '" + v.File + "'");
          if (!IsSafeLayoutFileName(v.File)) throw ELayoutError("Layout: unusable data file name '" + v.File + "'");
          files_(v.File, v.Bytes);
          out_ += '@';
          Quoted(v.File);
        } else {
          // Inline data defaults to 32 bytes per line, which keeps perLine above zero for Hex.
          Hex(v.Bytes, v.BytesPerLine > 0 ? v.BytesPerLine : 32, indent + 1);
        }
        break;
      case TLayoutValueKind::Collection:
        // Writes each item's "item" and "end" one level below the property and its properties two
        // levels below. The closing ">" goes back to the property's level.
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

  void Quoted(const std::string& s) {
    out_ += '\'';
    for (char c : s) {
      if (c == '\n' || c == '\r') throw ELayoutError("Layout: a line break cannot be stored in a string");
      // An embedded quote is doubled, so it's becomes 'it''s'. A line break is rejected because a
      // string must stay on one line.
      if (c == '\'') out_ += '\'';
      out_ += c;
    }
    out_ += '\'';
  }

  // Each byte is written as two upper-case digits, with a new indented line every perLine bytes
  // and a space between groups of four. With perLine 12 a line holds three groups. Empty data
  // gives "{", a new line and "}". The closing brace goes at indent − 1, the property's level.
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

// Non-negative colours are written as 8-digit hex, such as $0000FF00; negative ones are written in
// decimal.
TLayoutValue Color(TColor c) {
  return c >= 0 ? TLayoutValue::MakeInteger(c, 8) : TLayoutValue::MakeInteger(c);
}

// Builds dotted property paths such as "Keyboard.Enabled".
std::string Join(std::string_view a, std::string_view b) { return std::string(a) + "." + std::string(b); }

// An item name that can stand as a file name on its own.
bool SafeFilePart(std::string_view s) { return s.find('/') == std::string_view::npos && IsSafeLayoutFileName(s); }

// Align is always written as alClient. Options lists the names of the options that are set, in the
// order of kDXDrawOptionNames.
TLayoutObject StoreDisplay(TCustomDXDraw& dxdraw) {
  TLayoutObject obj{"DXDraw", "TDXDraw", {}, {}};
  auto& p = obj.Properties;
  p.Add("Align", TLayoutValue::MakeIdentifier("alClient"));
  p.Add("AutoInitialize", TLayoutValue::MakeBoolean(dxdraw.AutoInitialize));
  p.Add("AutoSize", TLayoutValue::MakeBoolean(dxdraw.AutoSize));
  p.Add("Display.Width", TLayoutValue::MakeInteger(dxdraw.Display().Width()));
  p.Add("Display.Height", TLayoutValue::MakeInteger(dxdraw.Display().Height()));
  p.Add("Display.BitCount", TLayoutValue::MakeInteger(dxdraw.Display().BitCount()));
  p.Add("Display.FixedBitCount", TLayoutValue::MakeBoolean(dxdraw.Display().FixedBitCount));
  p.Add("Display.FixedRatio", TLayoutValue::MakeBoolean(dxdraw.Display().FixedRatio));
  p.Add("Display.FixedSize", TLayoutValue::MakeBoolean(dxdraw.Display().FixedSize));
  std::vector<std::string> options;
  for (std::size_t i = 0; i < kDXDrawOptionNames.size(); ++i)
    if (dxdraw.Options().Has(static_cast<TDXDrawOption>(i))) options.emplace_back(kDXDrawOptionNames[i]);
  p.Add("Options", TLayoutValue::MakeSet(std::move(options)));
  return obj;
}

// Writes the three flags that every input device shares, each under the device's prefix.
void StoreDeviceCommon(TLayoutProperties& p, std::string_view device, const TCustomInput& d) {
  p.Add(Join(device, "BindInputStates"), TLayoutValue::MakeBoolean(d.BindInputStates));
  p.Add(Join(device, "Enabled"), TLayoutValue::MakeBoolean(d.Enabled));
  p.Add(Join(device, "ForceFeedback"), TLayoutValue::MakeBoolean(d.ForceFeedback));
}

// The Joystick properties are written first, then the keyboard assignments and flags, then Mouse
// and UseDirectInput.
TLayoutObject StoreInput(TCustomDXInput& input) {
  TLayoutObject obj{"DxInput", "TDXInput", {}, {}};
  auto& p = obj.Properties;
  p.Add("ActiveOnly", TLayoutValue::MakeBoolean(input.ActiveOnly()));
  const TJoystick& j = input.Joystick();
  p.Add("Joystick.AutoCenter", TLayoutValue::MakeBoolean(j.AutoCenter));
  StoreDeviceCommon(p, "Joystick", j);
  p.Add("Joystick.DeadZoneX", TLayoutValue::MakeInteger(j.DeadZoneX));
  p.Add("Joystick.DeadZoneY", TLayoutValue::MakeInteger(j.DeadZoneY));
  p.Add("Joystick.DeadZoneZ", TLayoutValue::MakeInteger(j.DeadZoneZ));
  p.Add("Joystick.ID", TLayoutValue::MakeInteger(j.ID));
  p.Add("Joystick.RangeX", TLayoutValue::MakeInteger(j.RangeX));
  p.Add("Joystick.RangeY", TLayoutValue::MakeInteger(j.RangeY));
  p.Add("Joystick.RangeZ", TLayoutValue::MakeInteger(j.RangeZ));
  const TStoredKeyAssigns assigns = input.Keyboard().SaveAssigns();
  // One line per input state: its three key codes, 32 bits each, little-endian.
  p.Add(Join("Keyboard", TKeyboard::AssignsPropertyName),
        TLayoutValue::MakeBinary(std::vector<std::uint8_t>(assigns.begin(), assigns.end()), 12));
  StoreDeviceCommon(p, "Keyboard", input.Keyboard());
  StoreDeviceCommon(p, "Mouse", input.Mouse());
  p.Add("UseDirectInput", TLayoutValue::MakeBoolean(input.UseDirectInput()));
  return obj;
}

}  // namespace

// The comment is split at each '\n' and every piece gets "// ". A trailing newline adds no empty
// comment line, but two newlines in a row give a bare "// " line.
std::string FormatLayout(const TLayoutObject& root, std::string_view comment, const TLayoutFileWriter& files) {
  TFormatter f(files);
  std::string_view rest = comment;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    f.Text() += "// " + std::string(rest.substr(0, nl)) + "\n";
    // When no newline is left, substr(0, npos) has already taken the rest, so the loop ends.
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  }
  f.Object(root, 0);
  return std::move(f.Text());
}

// The DXDraw reference is written only when a display name is given.
TLayoutObject StoreImageList(std::string_view objectName, const TCustomDXImageList& list,
                             std::string_view displayName, std::string_view pictureFolder) {
  TLayoutObject obj{std::string(objectName), "TDXImageList", {}, {}};
  auto& p = obj.Properties;
  if (!displayName.empty()) p.Add("DXDraw", TLayoutValue::MakeIdentifier(std::string(displayName)));
  const TPictureCollection& items = list.Items();
  std::vector<TLayoutItem> stored;
  for (int32_t i = 0; i < items.Count(); ++i) {
    const TPictureCollectionItem& item = items.Items(i);
    TLayoutItem s;
    auto& q = s.Properties;
    q.Add("Name", TLayoutValue::MakeString(item.Name()));
    q.Add("PatternWidth", TLayoutValue::MakeInteger(item.PatternWidth));
    q.Add("PatternHeight", TLayoutValue::MakeInteger(item.PatternHeight));
    q.Add("SkipWidth", TLayoutValue::MakeInteger(item.SkipWidth));
    q.Add("SkipHeight", TLayoutValue::MakeInteger(item.SkipHeight));
    q.Add("SystemMemory", TLayoutValue::MakeBoolean(item.SystemMemory));
    q.Add("Transparent", TLayoutValue::MakeBoolean(item.Transparent));
    q.Add("TransparentColor", Color(item.TransparentColor()));
    std::vector<std::uint8_t> data = item.Picture().WritePictureData();
    if (pictureFolder.empty()) {
      q.Add("Picture.Data", TLayoutValue::MakeBinary(std::move(data)));
    } else {
      // An item whose name cannot stand alone as a file name falls back to "item" plus its index,
      // for example item3.picdata.
      const std::string base = SafeFilePart(item.Name()) ? item.Name() : "item" + std::to_string(i);
      q.Add("Picture.Data", TLayoutValue::MakeFileBinary(
                                std::move(data), std::string(pictureFolder) + "/" + std::string(objectName) +
                                                     "/" + base + ".picdata"));
    }
    stored.push_back(std::move(s));
  }
  const TColorTable& table = items.ColorTable;
  // The colour table is always written inline, 32 bytes per line, before the Items collection.
  const std::vector<std::uint8_t> tableBytes = WriteColorTable(table);
  p.Add("Items.ColorTable", TLayoutValue::MakeBinary(tableBytes, 32));
  p.Add("Items", TLayoutValue::MakeCollection(std::move(stored)));
  return obj;
}

// Null parts are skipped. The children are added in the order display, input, Main, Wall, and the
// image lists name DXDraw only when a display part is present.
TLayoutObject StoreGameFormLayout(const TGameFormParts& parts, std::string_view pictureFolder) {
  TLayoutObject root{"GameForm", "TGameForm", {}, {}};
  if (parts.DXDraw) root.Children.push_back(StoreDisplay(*parts.DXDraw));
  if (parts.DxInput) root.Children.push_back(StoreInput(*parts.DxInput));
  const std::string_view display = parts.DXDraw ? "DXDraw" : "";
  if (parts.Main) root.Children.push_back(StoreImageList("Main", *parts.Main, display, pictureFolder));
  if (parts.Wall) root.Children.push_back(StoreImageList("Wall", *parts.Wall, display, pictureFolder));
  return root;
}

}  // namespace quellrun
