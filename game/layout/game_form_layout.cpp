// SPDX-License-Identifier: GPL-3.0-or-later
// game_form_layout.cpp -- reads the game window's stored layout into its components.
#include "game/layout/game_form_layout.h"

#include <array>
#include <limits>

#include "engine/picture/dib.h"
#include "engine/core/engine_error.h"

namespace quellrun {

namespace {



// Every reading error is thrown from here as an ELayoutError whose message joins "Layout: ", the
// dotted place and the complaint, for example "Layout: DxInput.Joystick.ID: number out of range".
[[noreturn]] void Fail(std::string_view where, std::string_view what) {
  throw ELayoutError("Layout: " + std::string(where) + ": " + std::string(what));
}

// Only integers that fit 32 bits pass, with one exception for hex. The value 0xFF000000 is
// 4278190080, above the int32 maximum, but written with hex digits and at most 2^32 - 1 it returns
// its bit pattern, -16777216. The same number in decimal fails as out of range.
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

// A boolean must be the identifier True or False as SameLayoutName matches them, so a quoted
// "True" or a 1 is an error.
bool Boolean(const TLayoutValue& v, std::string_view where) {
  if (v.Kind == TLayoutValueKind::Identifier) {
    if (SameLayoutName(v.Text, "True")) return true;
    if (SameLayoutName(v.Text, "False")) return false;
  }
  Fail(where, "True or False expected");
}

// The reference points into v, so it is valid only while the parsed value lives.
const std::string& Text(const TLayoutValue& v, std::string_view where) {
  if (v.Kind != TLayoutValueKind::String) Fail(where, "a quoted text expected");
  return v.Text;
}

const std::vector<std::uint8_t>& Bytes(const TLayoutValue& v, std::string_view where) {
  if (v.Kind != TLayoutValueKind::Binary) Fail(where, "a binary block expected");
  return v.Bytes;
}

// Builds dotted paths for error places: Join("Wall", "Items") gives "Wall.Items".
std::string Join(std::string_view a, std::string_view b) {
  return std::string(a) + "." + std::string(b);
}

// ---- Display ---------------------------------------------------------------------------

void LoadDisplay(const TLayoutObject& obj, TCustomDXDraw& dxdraw) {
  // Properties take effect in stored order, and an unknown name throws. After a failure, the
  // earlier properties stay applied and the later ones are never read.
  for (const auto& p : obj.Properties.List) {
    const std::string where = Join(obj.Name, p.Name);
    const std::string_view n = p.Name;
    // Only the kind of Align is checked; its value is not applied to the display.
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
      // SetBitCount's engine error is rethrown as a layout error, so the message carries the
      // property's place.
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
        std::size_t i = 0;
        while (i < kDXDrawOptionNames.size() && !SameLayoutName(kDXDrawOptionNames[i], e)) ++i;
        if (i == kDXDrawOptionNames.size()) Fail(where, "unknown option " + e);
        options.Include(static_cast<TDXDrawOption>(i));
      }
      dxdraw.SetOptions(options);
    } else {
      Fail(where, "no such property");
    }
  }
}

// ---- Input -----------------------------------------------------------------------------

bool LoadDeviceCommon(TCustomInput& device, std::string_view field, const TLayoutValue& v, std::string_view where) {
  // Returns false when the field is none of the three flags shared by all devices, leaving the
  // caller to report it.
  if (SameLayoutName(field, "BindInputStates")) device.BindInputStates = Boolean(v, where);
  else if (SameLayoutName(field, "Enabled")) device.Enabled = Boolean(v, where);
  else if (SameLayoutName(field, "ForceFeedback")) device.ForceFeedback = Boolean(v, where);
  else return false;
  return true;
}

// Each name is split at its first dot, so "Keyboard.Enabled" gives device "Keyboard" and field
// "Enabled". A name with no dot has an empty device and is matched against the input component's
// own properties.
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
      // The current and the older assignments name are both accepted. Either way the bytes are
      // read under the current name.
      if (SameLayoutName(field, TKeyboard::AssignsPropertyName) || SameLayoutName(field, TKeyboard::OldAssignsPropertyName)) {
        const auto& bytes = Bytes(p.Value, where);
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
        // Int32 can hand back a negative number from a large hex value such as 0x80000000. The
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
    // Reached for an unknown device, an unknown field of a known device, or an unknown top-level
    // name.
    if (!known) Fail(where, "no such property");
  }
}

// ---- Image lists -----------------------------------------------------------------------

void LoadItem(const TLayoutItem& stored, TPictureCollectionItem& item, std::string_view listName) {
  for (const auto& p : stored.Properties.List) {
    // Places read like "Main.Items[0].Name", using the index the item got when it was added.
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
      // The block is decoded into a local TDIB and given to the item only after a successful read,
      // so a bad block throws before the item's picture changes.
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

// The DXDraw property is only checked to be an identifier here. Binding the list to the display is
// left to LoadGameFormLayout.
void LoadImageList(const TLayoutObject& obj, TCustomDXImageList& list) {
  TPictureCollection& items = list.Items();
  for (const auto& p : obj.Properties.List) {
    const std::string where = Join(obj.Name, p.Name);
    if (SameLayoutName(p.Name, "DXDraw")) {
      if (p.Value.Kind != TLayoutValueKind::Identifier) Fail(where, "a component name expected");
    } else if (SameLayoutName(p.Name, "Items.ColorTable")) {
      try {
        // Any engine error from ReadColorTable is reported as a wrong size, whatever its own
        // message said.
        items.ColorTable = ReadColorTable(Bytes(p.Value, where));
      } catch (const EEngineError&) {
        Fail(where, "the colour table must be 1024 bytes");
      }
    } else if (SameLayoutName(p.Name, "Items")) {
      if (p.Value.Kind != TLayoutValueKind::Collection) Fail(where, "a collection expected");
      // The stored items replace the list's current ones instead of adding to them. Each item is
      // added before its properties are read, so its index is known for error places.
      items.Clear();
      for (const auto& stored : p.Value.Items) LoadItem(stored, items.Add(), obj.Name);
    } else {
      Fail(where, "no such property");
    }
  }
}

// The display is loaded before the lists, because a list binds to it by name. A missing child or a
// null part is skipped. Loaded is called on the display and input only after all properties and
// lists have been read.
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
    // DXDraw value that is not an identifier. The list binds only when that identifier equals the
    // display object's name.
    if (bound && parts.DXDraw && display && SameLayoutName(bound->Text, display->Name)) list->SetDXDraw(parts.DXDraw);
  }
  if (parts.DXDraw) parts.DXDraw->Loaded();
  if (parts.DxInput) parts.DxInput->Loaded();
}

// Parses the whole text into a tree first, then loads that tree into the parts.
void LoadGameFormLayout(std::string_view text, const TLayoutFileReader& files, const TGameFormParts& parts) {
  LoadGameFormLayout(ParseLayout(text, files), parts);
}

void LoadBuiltInGameFormLayout(const TDataFileFinder& find, const TGameFormParts& parts) {
  // The finder returns an empty span for a file it lacks, so an empty built-in layout counts as
  // missing.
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

}  // namespace quellrun
