// SPDX-License-Identifier: GPL-3.0-or-later
// game_form_layout.cpp -- reads the game window's stored layout into its components and
// describes the components as a layout.
#include "game/game_form_layout.h"

#include <array>
#include <limits>

#include "engine/picture/dib.h"
#include "engine/core/engine_error.h"

namespace quellrun {

namespace {

// Each name's position is its option value. LoadDisplay turns index i into TDXDrawOption i, and
// StoreDisplay and DXDrawOptionName turn option i back into entry i, so entries can be reordered
// only together with the option values.
constexpr std::array<std::string_view, 15> kOptionNames = {
    "doFullScreen", "doNoWindowChange", "doAllowReboot", "doWaitVBlank", "doAllowPalette256",
    "doSystemMemory", "doStretch", "doCenter", "doFlip", "do3D",
    "doDirectX7Mode", "doRetainedMode", "doHardware", "doSelectDriver", "doZBuffer",
};


// Every reading error ends here as an ELayoutError whose message is "Layout: " plus the dotted
// place and the complaint, for example "Layout: DXDraw.Display.Width: a number expected".
[[noreturn]] void Fail(std::string_view where, std::string_view what) {
  throw ELayoutError("Layout: " + std::string(where) + ": " + std::string(what));
}

// Accepts only integers that fit 32 bits, with one exception for hex. The value 0xFF000000 is
// 4278190080, above the int32 maximum, but with hex digits and at most 2^32 - 1 it comes back as
// the pattern -16777216. The same number in decimal fails as out of range.
int32_t Int32(const TLayoutValue& v, std::string_view where) {
  if (v.Kind != TLayoutValueKind::Integer) Fail(where, "a number expected");
  if (v.Integer < std::numeric_limits<int32_t>::min() || v.Integer > std::numeric_limits<int32_t>::max()) {
    // Colours are written as unsigned hex; a value up to 2^32 - 1 stands for its 32-bit pattern.
    if (v.HexDigits > 0 && v.Integer >= 0 && v.Integer <= std::numeric_limits<uint32_t>::max())
      return static_cast<int32_t>(static_cast<uint32_t>(v.Integer));
    Fail(where, "number out of range");
  }
  return static_cast<int32_t>(v.Integer);
}

// Only the identifier True or False, as SameLayoutName matches them, counts as a boolean; a quoted
// "True" or a number fails.
bool Boolean(const TLayoutValue& v, std::string_view where) {
  if (v.Kind == TLayoutValueKind::Identifier) {
    if (SameLayoutName(v.Text, "True")) return true;
    if (SameLayoutName(v.Text, "False")) return false;
  }
  Fail(where, "True or False expected");
}

// The returned reference points into v, so it lives only as long as the parsed value does.
const std::string& Text(const TLayoutValue& v, std::string_view where) {
  if (v.Kind != TLayoutValueKind::String) Fail(where, "a quoted text expected");
  return v.Text;
}

const std::vector<std::uint8_t>& Bytes(const TLayoutValue& v, std::string_view where) {
  if (v.Kind != TLayoutValueKind::Binary) Fail(where, "a binary block expected");
  return v.Bytes;
}

// A non-negative colour is written as hex with 8 digits, a negative one as plain decimal. Int32
// reads both back, the hex form through its unsigned-pattern rule.
TLayoutValue Color(TColor c) {
  return c >= 0 ? TLayoutValue::MakeInteger(c, 8) : TLayoutValue::MakeInteger(c);
}

// Builds the dotted path used for error places and for stored names: Join("DXDraw",
// "Display.Width") gives "DXDraw.Display.Width".
std::string Join(std::string_view a, std::string_view b) {
  return std::string(a) + "." + std::string(b);
}

// ---- Display ---------------------------------------------------------------------------

void LoadDisplay(const TLayoutObject& obj, TCustomDXDraw& dxdraw) {
  // Properties are applied in stored order, and an unknown name throws. A failure leaves the
  // earlier ones applied and the rest untouched.
  for (const auto& p : obj.Properties.List) {
    const std::string where = Join(obj.Name, p.Name);
    const std::string_view n = p.Name;
    // Only the kind of Align is checked and its value is not applied; StoreDisplay always writes
    // alClient.
    if (SameLayoutName(n, "Align")) {
      if (p.Value.Kind != TLayoutValueKind::Identifier) Fail(where, "an alignment expected");
    } else if (SameLayoutName(n, "AutoInitialize")) {
      dxdraw.AutoInitialize = Boolean(p.Value, where);
    } else if (SameLayoutName(n, "AutoSize")) {
      dxdraw.AutoSize = Boolean(p.Value, where);
    } else if (SameLayoutName(n, "Display.Width")) {
      dxdraw.Display().SetWidth(Int32(p.Value, where));
    } else if (SameLayoutName(n, "Display.Height")) {
      dxdraw.Display().SetHeight(Int32(p.Value, where));
    } else if (SameLayoutName(n, "Display.BitCount")) {
      // SetBitCount's engine error is rethrown as a layout error so the message names the
      // property.
      try {
        dxdraw.Display().SetBitCount(Int32(p.Value, where));
      } catch (const EEngineError& e) {
        Fail(where, e.what());
      }
    } else if (SameLayoutName(n, "Display.FixedBitCount")) {
      dxdraw.Display().FixedBitCount = Boolean(p.Value, where);
    } else if (SameLayoutName(n, "Display.FixedRatio")) {
      dxdraw.Display().FixedRatio = Boolean(p.Value, where);
    } else if (SameLayoutName(n, "Display.FixedSize")) {
      dxdraw.Display().FixedSize = Boolean(p.Value, where);
    } else if (SameLayoutName(n, "Options")) {
      // The listed names build a fresh set that replaces the current options through SetOptions.
      if (p.Value.Kind != TLayoutValueKind::Set) Fail(where, "a set of options expected");
      TDXDrawOptions options;
      for (const auto& e : p.Value.Elements) {
        // A linear search by position: "doStretch" stops at i = 6, which becomes option 6.
        std::size_t i = 0;
        while (i < kOptionNames.size() && !SameLayoutName(kOptionNames[i], e)) ++i;
        if (i == kOptionNames.size()) Fail(where, "unknown option " + e);
        options.Include(static_cast<TDXDrawOption>(i));
      }
      dxdraw.SetOptions(options);
    } else {
      Fail(where, "no such property");
    }
  }
}

// Writes every property LoadDisplay accepts, under the same names, so the object reads back
// through it.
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
  // Options are written in table order, whatever order they were loaded in.
  std::vector<std::string> options;
  for (std::size_t i = 0; i < kOptionNames.size(); ++i)
    if (dxdraw.Options().Has(static_cast<TDXDrawOption>(i))) options.emplace_back(kOptionNames[i]);
  p.Add("Options", TLayoutValue::MakeSet(std::move(options)));
  return obj;
}

// ---- Input -----------------------------------------------------------------------------

bool LoadDeviceCommon(TCustomInput& device, std::string_view field, const TLayoutValue& v, std::string_view where) {
  // A false result means the field is none of the three shared device flags, leaving the caller to
  // report it.
  if (SameLayoutName(field, "BindInputStates")) device.BindInputStates = Boolean(v, where);
  else if (SameLayoutName(field, "Enabled")) device.Enabled = Boolean(v, where);
  else if (SameLayoutName(field, "ForceFeedback")) device.ForceFeedback = Boolean(v, where);
  else return false;
  return true;
}

// Each name is split at its first dot: "Joystick.DeadZoneX" gives device "Joystick" and field
// "DeadZoneX". A name with no dot has an empty device and belongs to the input component itself.
void LoadInput(const TLayoutObject& obj, TCustomDXInput& input) {
  for (const auto& p : obj.Properties.List) {
    const std::string where = Join(obj.Name, p.Name);
    const std::string_view n = p.Name;
    const std::size_t dot = n.find('.');
    const std::string_view device = dot == std::string_view::npos ? std::string_view{} : n.substr(0, dot);
    const std::string_view field = dot == std::string_view::npos ? n : n.substr(dot + 1);
    bool known = true;
    if (device.empty()) {
      if (SameLayoutName(n, "ActiveOnly")) input.SetActiveOnly(Boolean(p.Value, where));
      else if (SameLayoutName(n, "UseDirectInput")) input.SetUseDirectInput(Boolean(p.Value, where));
      else known = false;
    } else if (SameLayoutName(device, "Keyboard")) {
      TKeyboard& k = input.Keyboard();
      // Both the current and the older property name are accepted and always read under the
      // current name. StoreInput writes only the current one.
      if (SameLayoutName(field, TKeyboard::AssignsPropertyName) || SameLayoutName(field, TKeyboard::OldAssignsPropertyName)) {
        const auto& bytes = Bytes(p.Value, where);
        // A false answer from ReadStoredProperty is reported as a wrong byte count.
        if (!k.ReadStoredProperty(TKeyboard::AssignsPropertyName, bytes))
          Fail(where, "the key assignments must be " + std::to_string(KeyAssignsStoredSize) + " bytes");
      } else {
        known = LoadDeviceCommon(k, field, p.Value, where);
      }
    } else if (SameLayoutName(device, "Joystick")) {
      TJoystick& j = input.Joystick();
      if (SameLayoutName(field, "AutoCenter")) j.AutoCenter = Boolean(p.Value, where);
      else if (SameLayoutName(field, "DeadZoneX")) j.DeadZoneX = Int32(p.Value, where);
      else if (SameLayoutName(field, "DeadZoneY")) j.DeadZoneY = Int32(p.Value, where);
      else if (SameLayoutName(field, "DeadZoneZ")) j.DeadZoneZ = Int32(p.Value, where);
      else if (SameLayoutName(field, "RangeX")) j.RangeX = Int32(p.Value, where);
      else if (SameLayoutName(field, "RangeY")) j.RangeY = Int32(p.Value, where);
      else if (SameLayoutName(field, "RangeZ")) j.RangeZ = Int32(p.Value, where);
      else if (SameLayoutName(field, "ID")) {
        // Int32 may return a negative number from a large hex value such as 0x80000000, so the
        // sign test rejects it before the cast to unsigned.
        const int32_t id = Int32(p.Value, where);
        if (id < 0) Fail(where, "number out of range");
        j.ID = static_cast<uint32_t>(id);
      } else {
        known = LoadDeviceCommon(j, field, p.Value, where);
      }
    } else if (SameLayoutName(device, "Mouse")) {
      known = LoadDeviceCommon(input.Mouse(), field, p.Value, where);
    } else {
      known = false;
    }
    // Reached for an unknown device, an unknown field on a known device, or an unknown top-level
    // name.
    if (!known) Fail(where, "no such property");
  }
}

// Writes the three flags LoadDeviceCommon reads, prefixed with the device, such as
// "Mouse.Enabled".
void StoreDeviceCommon(TLayoutProperties& p, std::string_view device, const TCustomInput& d) {
  p.Add(Join(device, "BindInputStates"), TLayoutValue::MakeBoolean(d.BindInputStates));
  p.Add(Join(device, "Enabled"), TLayoutValue::MakeBoolean(d.Enabled));
  p.Add(Join(device, "ForceFeedback"), TLayoutValue::MakeBoolean(d.ForceFeedback));
}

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
  // The keyboard's shared flags follow its key assignments. The mouse stores only the shared
  // flags.
  StoreDeviceCommon(p, "Keyboard", input.Keyboard());
  StoreDeviceCommon(p, "Mouse", input.Mouse());
  p.Add("UseDirectInput", TLayoutValue::MakeBoolean(input.UseDirectInput()));
  return obj;
}

// ---- Image lists -----------------------------------------------------------------------

// An item name that can stand as a file name on its own.
bool SafeFilePart(std::string_view s) {
  // A name holding a slash, or one IsSafeLayoutFileName rejects, cannot serve as a file name by
  // itself.
  return s.find('/') == std::string_view::npos && IsSafeLayoutFileName(s);
}

void LoadItem(const TLayoutItem& stored, TPictureCollectionItem& item, std::string_view listName) {
  for (const auto& p : stored.Properties.List) {
    // Error places read like "Main.Items[2].PatternWidth", using the item's own index in its
    // collection.
    const std::string where = Join(listName, "Items[" + std::to_string(item.Index()) + "]." + p.Name);
    const std::string_view n = p.Name;
    if (SameLayoutName(n, "Name")) {
      item.SetName(Text(p.Value, where));
    } else if (SameLayoutName(n, "PatternWidth")) {
      item.PatternWidth = Int32(p.Value, where);
    } else if (SameLayoutName(n, "PatternHeight")) {
      item.PatternHeight = Int32(p.Value, where);
    } else if (SameLayoutName(n, "SkipWidth")) {
      item.SkipWidth = Int32(p.Value, where);
    } else if (SameLayoutName(n, "SkipHeight")) {
      item.SkipHeight = Int32(p.Value, where);
    } else if (SameLayoutName(n, "SystemMemory")) {
      item.SystemMemory = Boolean(p.Value, where);
    } else if (SameLayoutName(n, "Transparent")) {
      item.Transparent = Boolean(p.Value, where);
    } else if (SameLayoutName(n, "TransparentColor")) {
      item.SetTransparentColor(Int32(p.Value, where));
    } else if (SameLayoutName(n, "Picture.Data")) {
      // The picture is decoded into a local TDIB and handed to the item only after the read
      // succeeds, so a bad block throws before the item's picture changes.
      TDIB picture;
      try {
        picture.ReadPictureData(Bytes(p.Value, where));
      } catch (const EEngineError& e) {
        Fail(where, e.what());
      }
      item.SetPicture(picture);
    } else {
      Fail(where, "no such property");
    }
  }
}

}  // namespace

// Maps an option to its stored name through the same table LoadDisplay matches against.
std::string_view DXDrawOptionName(TDXDrawOption option) {
  return kOptionNames[static_cast<std::size_t>(option)];
}

// Throws on an unknown name. The DXDraw property is only kind-checked here; the binding it names
// is made by LoadGameFormLayout.
void LoadImageList(const TLayoutObject& obj, TCustomDXImageList& list) {
  TPictureCollection& items = list.Items();
  for (const auto& p : obj.Properties.List) {
    const std::string where = Join(obj.Name, p.Name);
    if (SameLayoutName(p.Name, "DXDraw")) {
      if (p.Value.Kind != TLayoutValueKind::Identifier) Fail(where, "a component name expected");
    } else if (SameLayoutName(p.Name, "Items.ColorTable")) {
      try {
        // Any engine error from ReadColorTable is reported as a wrong size, whatever its own
        // message.
        items.ColorTable = ReadColorTable(Bytes(p.Value, where));
      } catch (const EEngineError&) {
        Fail(where, "the colour table must be 1024 bytes");
      }
    } else if (SameLayoutName(p.Name, "Items")) {
      if (p.Value.Kind != TLayoutValueKind::Collection) Fail(where, "a collection expected");
      // Stored items replace the list's items instead of adding to them. Each new item is added
      // before its properties are read, so error places show its final index.
      items.Clear();
      for (const auto& stored : p.Value.Items) LoadItem(stored, items.Add(), obj.Name);
    } else {
      Fail(where, "no such property");
    }
  }
}

// Pictures are inlined when pictureFolder is empty, otherwise each gets its own file. With folder
// "pics", list "Main" and item "Car", the path is "pics/Main/Car.picdata". An item at index 2
// whose name holds a slash becomes "pics/Main/item2.picdata".
TLayoutObject StoreImageList(std::string_view objectName, const TCustomDXImageList& list,
                             std::string_view displayName, std::string_view pictureFolder) {
  TLayoutObject obj{std::string(objectName), "TDXImageList", {}, {}};
  auto& p = obj.Properties;
  // An empty display name writes no DXDraw property, so the list is left unbound when loaded
  // again.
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
      const std::string base = SafeFilePart(item.Name()) ? item.Name() : "item" + std::to_string(i);
      q.Add("Picture.Data", TLayoutValue::MakeFileBinary(
                                std::move(data), std::string(pictureFolder) + "/" + std::string(objectName) +
                                                     "/" + base + ".picdata"));
    }
    stored.push_back(std::move(s));
  }
  const TColorTable& table = items.ColorTable;
  const std::vector<std::uint8_t> tableBytes = WriteColorTable(table);
  // The colour table is written before Items, the order in which LoadImageList meets them.
  p.Add("Items.ColorTable", TLayoutValue::MakeBinary(tableBytes, 32));
  p.Add("Items", TLayoutValue::MakeCollection(std::move(stored)));
  return obj;
}

// The display is loaded first because a list binds to it by name afterwards. A missing child or a
// null part is skipped. Loaded runs on the display and input only after every property and list
// has been read.
void LoadGameFormLayout(const TLayoutObject& layout, const TGameFormParts& parts) {
  const TLayoutObject* display = layout.FindChild("DXDraw");
  if (display && parts.DXDraw) LoadDisplay(*display, *parts.DXDraw);
  if (const TLayoutObject* input = layout.FindChild("DxInput"); input && parts.DxInput)
    LoadInput(*input, *parts.DxInput);
  const std::pair<const char*, TCustomDXImageList*> lists[] = {{"Main", parts.Main}, {"Wall", parts.Wall}};
  for (const auto& [name, list] : lists) {
    const TLayoutObject* obj = layout.FindChild(name);
    if (!obj || !list) continue;
    LoadImageList(*obj, *list);
    const TLayoutValue* bound = obj->Properties.Find("DXDraw");
    // bound->Text is read without a kind test because LoadImageList has already thrown for a
    // DXDraw value that is not an identifier. A list binds only when that identifier matches the
    // display object's name.
    if (bound && parts.DXDraw && display && SameLayoutName(bound->Text, display->Name)) list->SetDXDraw(parts.DXDraw);
  }
  if (parts.DXDraw) parts.DXDraw->Loaded();
  if (parts.DxInput) parts.DxInput->Loaded();
}

// Parses the text into a tree first, then loads that tree into the parts.
void LoadGameFormLayout(std::string_view text, const TLayoutFileReader& files, const TGameFormParts& parts) {
  LoadGameFormLayout(ParseLayout(text, files), parts);
}

void LoadBuiltInGameFormLayout(const TDataFileFinder& find, const TGameFormParts& parts) {
  // An empty span stands for a missing built-in file, so the layout text must be non-empty.
  const std::span<const std::uint8_t> text = find(GameFormLayoutFile);
  if (text.empty()) Fail(GameFormLayoutFile, "no such built-in file");
  LoadGameFormLayout(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                     [&find](const std::string& file, std::vector<std::uint8_t>& bytes) {
                       const std::span<const std::uint8_t> data = find(file);
                       if (data.empty()) return false;
                       bytes.assign(data.begin(), data.end());
                       return true;
                     },
                     parts);
}

// Children are written as DXDraw, DxInput, Main, Wall, skipping null parts. The lists name
// "DXDraw" as their display only when that part exists, which LoadGameFormLayout needs to bind
// them again.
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
