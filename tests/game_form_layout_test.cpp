// SPDX-License-Identifier: GPL-3.0-or-later
// game_form_layout_test.cpp -- the stored layout's text form and the game window's layout read
// back equal to what was written.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/picture/dib.h"
#include "engine/display/dx_draw.h"
#include "engine/input/dx_input.h"
#include "engine/picture/image_list.h"
#include "game/layout/game_form_layout.h"
#include "game/layout/stored_layout.h"
#include "tools/common/layout_writer.h"
#include "platform/null/null_app_events.h"
#include "platform/null/null_input.h"

namespace quellrun {
namespace {

using TFileMap = std::map<std::string, std::vector<std::uint8_t>>;

// Gives a writer that stores each data file's bytes in the map under its name and replaces
// anything already there; the lambda keeps a reference, so the map must outlive every use of the
// writer.
TLayoutFileWriter WriterTo(TFileMap& files) {
  return [&files](const std::string& name, std::span<const std::uint8_t> bytes) {
    files[name].assign(bytes.begin(), bytes.end());
  };
}

// Gives a reader that copies a stored file's bytes into the out vector and returns false for an
// unknown name; the parser then refuses the text with "data file '…' not found".
TLayoutFileReader ReaderOf(const TFileMap& files) {
  return [&files](const std::string& name, std::vector<std::uint8_t>& bytes) {
    const auto it = files.find(name);
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  };
}

// Builds one tree with every value kind, including empty sets, empty binaries, an empty collection
// and an item with no properties. The integer and the inline binary each carry a second formatting
// argument, which the round trip must keep.
TEST(StoredLayoutText, EveryKindOfValueReadsBackEqual) {
  TLayoutObject root{"Form", "TForm", {}, {}};
  root.Properties.Add("Count", TLayoutValue::MakeInteger(-42));
  root.Properties.Add("Colour", TLayoutValue::MakeInteger(0xFF00FF, 8));
  root.Properties.Add("Flag", TLayoutValue::MakeBoolean(true));
  root.Properties.Add("Caption", TLayoutValue::MakeString("it's 'quoted'"));
  root.Properties.Add("Options", TLayoutValue::MakeSet({"doA", "doB"}));
  root.Properties.Add("Empty", TLayoutValue::MakeSet({}));
  std::vector<std::uint8_t> block(70);
  // Each byte is i * 37 cut to 8 bits, so the block is not a plain ramp: i = 7 gives 259, stored
  // as 3.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 37);
  root.Properties.Add("Block", TLayoutValue::MakeBinary(block, 12));
  root.Properties.Add("NoBytes", TLayoutValue::MakeBinary({}));
  TLayoutItem item;
  item.Properties.Add("Name", TLayoutValue::MakeString("a"));
  // A file binary keeps its bytes in a separate data file under the given path, not inline in the
  // text.
  item.Properties.Add("Data", TLayoutValue::MakeFileBinary({1, 2, 3}, "pics/list/a.picdata"));
  TLayoutObject child{"Child", "TChild", {}, {}};
  child.Properties.Add("Items", TLayoutValue::MakeCollection({item, TLayoutItem{}}));
  child.Properties.Add("None", TLayoutValue::MakeCollection({}));
  root.Children.push_back(child);

  TFileMap files;
  // The two-line header comes out as two "// " lines ahead of the root object; rfind with position
  // 0 only tests that the text starts with them.
  const std::string text = FormatLayout(root, "first line\nsecond line", WriterTo(files));
  EXPECT_EQ(text.rfind("// first line\n// second line\nobject Form: TForm\n", 0), 0u) << text;
  // Only the file-binary value makes a data file; the inline and empty binaries add none.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files["pics/list/a.picdata"], (std::vector<std::uint8_t>{1, 2, 3}));

  // Parsing reads the picdata bytes back through the reader, so the tree must compare equal with
  // its file binary's bytes and path.
  const TLayoutObject back = ParseLayout(text, ReaderOf(files));
  EXPECT_EQ(back, root);
  // Writing what was read gives the same text: hex colours and line widths survive.
  EXPECT_EQ(FormatLayout(back, "first line\nsecond line", WriterTo(files)), text);
}

TEST(StoredLayoutText, MalformedTextIsRefusedWithTheLine) {
  // "ok.bin" exists, so "../ok.bin" can only be refused for its name, never for being absent.
  const TFileMap files = {{"ok.bin", {1}}};
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"object A: TA\n  X = 'open\nend\n", "line 2: unterminated string"},
      {"object A: TA\n  X = {0A B}\nend\n", "odd number of hex digits"},
      {"object A: TA\n  X = {0G}\nend\n", "hex digit expected"},
      {"object A: TA\n  X = 1\n", "'end' expected"},
      {"object A: TA\nend\nobject B: TB\nend\n", "text after the last 'end'"},
      {"object A: TA\n  X = @'missing.bin'\nend\n", "data file 'missing.bin' not found"},
      {"object A: TA\n  X = @'../ok.bin'\nend\n", "unusable data file name"},
      {"object A: TA\n  X = @'/etc/passwd'\nend\n", "unusable data file name"},
      {"object A: TA\n  X = 99999999999999999999\nend\n", "number out of range"},
      {"object A: TA\n  X = [a b]\nend\n", "',' or ']' expected"},
      {"object A: TA\n  X = <item Y = 1>\nend\n", "a name expected"},
      {"object A TA\nend\n", "':' expected"},
  };
  // Each case must throw ELayoutError, and its message must contain the expected fragment; text
  // that parses counts as a failure.
  for (const auto& c : cases) {
    try {
      ParseLayout(c.text, ReaderOf(files));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ELayoutError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Forty nested objects, each closed correctly, must still be refused, so the parser limits
  // nesting depth to fewer than forty levels.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "object A: TA\n";
  for (int i = 0; i < 40; ++i) deep += "end\n";
  EXPECT_THROW(ParseLayout(deep), ELayoutError);
}

// A small game window: a display, an input component and two image lists with pictures of
// 24 and 32 bits per pixel, set to values that differ from every default.
struct TGameWindow {
  // The members are built in declaration order, so the form, platform and activation exist before
  // the display, input and image lists that take them.
  TFormComponent form{1};
  TTestInputPlatform platform;
  TTestActivation activation;
  TDXDraw display{&form};
  TDXInput input{&form, platform, activation};
  TDXImageList main{&form};
  TDXImageList wall{&form};

  // The order is display, input, main list, wall list; the null-parts test below fills the same
  // slots by position.
  TGameFormParts Parts() { return {&display, &input, &main, &wall}; }
};

// Each pixel gets a 24-bit colour from its position and the seed, so pictures with different seeds
// differ. For example, x = 1, y = 0, seed 1 gives 7920.
TDIB TestPicture(int w, int h, int bits, int seed) {
  TDIB dib;
  dib.SetSize(w, h, bits, Layout888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib.SetPixel(x, y, static_cast<std::uint32_t>((x * 7919 + y * 104729 + seed) & 0xFFFFFF));
  return dib;
}

// Sets display, input and picture values away from their defaults, so a load that silently kept a
// default would fail the comparison.
void Fill(TGameWindow& g) {
  g.display.Display().SetWidth(1280);
  g.display.Display().SetHeight(1024);
  g.display.Display().SetBitCount(16);
  g.display.Display().FixedSize = true;
  g.display.Display().FixedRatio = false;
  g.display.SetOptions({TDXDrawOption::doFullScreen, TDXDrawOption::doCenter, TDXDrawOption::doZBuffer});
  g.display.AutoInitialize = false;
  g.input.Keyboard().Assigns = DefaultKeyAssigns();
  // Changes a single entry of the default key table, so the saved assignments differ from the
  // defaults in exactly one place.
  g.input.Keyboard().Assigns[20][2] = 0x41;
  g.input.Joystick().DeadZoneY = 17;
  g.input.Joystick().RangeZ = 333;
  g.input.Joystick().ID = 2;
  g.input.Mouse().Enabled = false;
  g.input.SetUseDirectInput(false);
  auto add = [](TDXImageList& list, const char* name, TDIB picture, int pw, int ph, TColor key) {
    TPictureCollectionItem& item = list.Items().Add();
    item.SetName(name);
    item.SetPicture(picture);
    item.PatternWidth = pw;
    item.PatternHeight = ph;
    item.SetTransparentColor(key);
    return &item;
  };
  add(g.main, "Gero1", TestPicture(40, 38, 24, 1), 40, 38, 0);
  // The picture is 9 pixels wide with 3-pixel-wide patterns. "odd name!" is also the name that
  // cannot serve as a file name.
  TPictureCollectionItem* odd = add(g.main, "odd name!", TestPicture(9, 5, 32, 2), 3, 5, MakeColor(6, 24, 110));
  odd->SkipWidth = 1;
  odd->SkipHeight = 2;
  odd->SystemMemory = true;
  odd->Transparent = false;
  add(g.wall, "7", TestPicture(32, 32, 24, 3), 0, 0, MakeColor(255, 0, 255));
  // One colour-table entry is set, so the table comparison in ExpectSameLists checks real content.
  g.wall.Items().ColorTable[3] = TRGBQuad{1, 2, 3, 4};
}

// Compares the two lists item by item in the same order. Pictures are compared through the bytes
// they write as picture data, not pixel by pixel.
void ExpectSameLists(const TDXImageList& a, const TDXImageList& b) {
  ASSERT_EQ(a.Items().Count(), b.Items().Count());
  EXPECT_TRUE(a.Items().ColorTable == b.Items().ColorTable);
  for (int32_t i = 0; i < a.Items().Count(); ++i) {
    const TPictureCollectionItem& x = a.Items().Items(i);
    const TPictureCollectionItem& y = b.Items().Items(i);
    SCOPED_TRACE(x.Name());
    EXPECT_EQ(x.Name(), y.Name());
    EXPECT_EQ(x.PatternWidth, y.PatternWidth);
    EXPECT_EQ(x.PatternHeight, y.PatternHeight);
    EXPECT_EQ(x.SkipWidth, y.SkipWidth);
    EXPECT_EQ(x.SkipHeight, y.SkipHeight);
    EXPECT_EQ(x.SystemMemory, y.SystemMemory);
    EXPECT_EQ(x.Transparent, y.Transparent);
    EXPECT_EQ(x.TransparentColor(), y.TransparentColor());
    EXPECT_EQ(x.Picture().WritePictureData(), y.Picture().WritePictureData());
  }
}

TEST(GameFormLayout, ReadsBackEqualToWhatWasWritten) {
  // Runs the whole round trip twice: once with pictures inline in the text and once with them in
  // data files under "pictures".
  for (const bool inFiles : {false, true}) {
    SCOPED_TRACE(inFiles ? "pictures in data files" : "pictures inline");
    TGameWindow written;
    Fill(written);
    TFileMap files;
    const std::string text =
        FormatLayout(StoreGameFormLayout(written.Parts(), inFiles ? "pictures" : ""), {}, WriterTo(files));
    EXPECT_EQ(files.size(), inFiles ? 3u : 0u);
    if (inFiles) {
      EXPECT_EQ(files.count("pictures/Main/Gero1.picdata"), 1u);
      // The file is named by the item's index in its list (index 1 in Main) because "odd name!"
      // cannot be used as a file name.
      EXPECT_EQ(files.count("pictures/Main/item1.picdata"), 1u);  // a name unfit for a file name
      EXPECT_EQ(files.count("pictures/Wall/7.picdata"), 1u);
    }

    TGameWindow read;
    LoadGameFormLayout(text, ReaderOf(files), read.Parts());
    EXPECT_EQ(read.display.Display().Width(), 1280);
    EXPECT_EQ(read.display.Display().Height(), 1024);
    EXPECT_EQ(read.display.Display().BitCount(), 16);
    EXPECT_TRUE(read.display.Display().FixedSize);
    EXPECT_FALSE(read.display.Display().FixedRatio);
    EXPECT_TRUE(read.display.Display().FixedBitCount);
    EXPECT_EQ(read.display.Options(), written.display.Options());
    EXPECT_FALSE(read.display.AutoInitialize);
    EXPECT_TRUE(read.display.AutoSize);
    EXPECT_EQ(read.input.Keyboard().SaveAssigns(), written.input.Keyboard().SaveAssigns());
    EXPECT_EQ(read.input.Joystick().DeadZoneY, 17);
    EXPECT_EQ(read.input.Joystick().RangeZ, 333);
    EXPECT_EQ(read.input.Joystick().ID, 2u);
    EXPECT_FALSE(read.input.Mouse().Enabled);
    EXPECT_FALSE(read.input.UseDirectInput());
    ExpectSameLists(read.main, written.main);
    ExpectSameLists(read.wall, written.wall);
    // Loading connects both image lists to the display that was loaded with them.
    EXPECT_EQ(read.main.DXDraw(), &read.display);
    EXPECT_EQ(read.wall.DXDraw(), &read.display);
    // Storing what was read gives the same text.
    TFileMap again;
    // A fresh map is used, so this store writes its own data files instead of reusing the first
    // run's.
    EXPECT_EQ(FormatLayout(StoreGameFormLayout(read.Parts(), inFiles ? "pictures" : ""), {}, WriterTo(again)), text);
  }
}

// No folder and no writer are given, so every picture is stored inline.
std::string StoredText(TGameWindow& g) {
  return FormatLayout(StoreGameFormLayout(g.Parts()), {}, {});
}

// Only the first occurrence is replaced. If the text is missing, ASSERT_NE returns from this
// helper only, and the calling test carries on with the text unchanged.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(GameFormLayout, OlderAssignsNameIsReadTheSameWay) {
  TGameWindow written;
  Fill(written);
  std::string text = StoredText(written);
  // Renames the property to the older spelling, which the loader must accept as the same key
  // table.
  Replace(text, "Keyboard.Assigns =", "Keyboard.Aissgns =");
  TGameWindow read;
  LoadGameFormLayout(text, {}, read.Parts());
  EXPECT_EQ(read.input.Keyboard().Assigns, written.input.Keyboard().Assigns);
  // Only the current name is ever written.
  EXPECT_EQ(StoredText(read).find("Aissgns"), std::string::npos);
}

// Each case changes the first match in the good text. "PatternWidth = 40" and "Picture.Data = {"
// therefore hit Main.Items[0] (Gero1). An extra "00" adds one byte: 433 key bytes, 1025
// colour-table bytes. 4294967296 is 2^32, and -1 is refused for the joystick ID.
TEST(GameFormLayout, BadValuesAreRefusedNamingTheProperty) {
  TGameWindow written;
  Fill(written);
  const std::string good = StoredText(written);
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"AutoSize = True", "AutoSize = 1", "DXDraw.AutoSize: True or False expected"},
      {"AutoSize = True", "AutoSise = True", "DXDraw.AutoSise: no such property"},
      {"Display.BitCount = 16", "Display.BitCount = 15", "It should be either of 8 or 16 or 24 or 32"},
      {"Options = [", "Options = [doWarp, ", "unknown option doWarp"},
      {"Keyboard.Assigns = {", "Keyboard.Assigns = {00", "key assignments must be 432 bytes"},
      {"Joystick.ID = 2", "Joystick.ID = -1", "DxInput.Joystick.ID: number out of range"},
      {"PatternWidth = 40", "PatternWidth = 4294967296", "Main.Items[0].PatternWidth: number out of range"},
      {"Items.ColorTable = {", "Items.ColorTable = {00", "colour table must be 1024 bytes"},
      {"Picture.Data = {", "Picture.Data = {FF", "Main.Items[0].Picture.Data: Unknown picture format"},
  };
  for (const auto& c : cases) {
    std::string text = good;
    Replace(text, c.from, c.to);
    TGameWindow read;
    try {
      LoadGameFormLayout(text, {}, read.Parts());
      ADD_FAILURE() << "accepted " << c.to;
    } catch (const ELayoutError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(GameFormLayout, MissingPartsAreSkipped) {
  TGameWindow written;
  Fill(written);
  const std::string text = StoredText(written);
  // A list built without a form and loaded with every other part null: the loader skips the
  // missing parts. With no display to connect to, DXDraw() stays null.
  TDXImageList wall;
  LoadGameFormLayout(text, {}, {nullptr, nullptr, nullptr, &wall});
  ASSERT_EQ(wall.Items().Count(), 1);
  EXPECT_EQ(wall.Items().Items(0).Name(), "7");
  EXPECT_EQ(wall.DXDraw(), nullptr);
}

TEST(GameFormLayout, BuiltInLoaderFindsTheLayoutAndItsDataFiles) {
  TGameWindow written;
  Fill(written);
  TFileMap files;
  const std::string text = FormatLayout(StoreGameFormLayout(written.Parts(), "pictures"), {}, WriterTo(files));
  // The layout text is stored under GameFormLayoutFile next to its data files, which is where the
  // built-in loader looks for it.
  files[std::string(GameFormLayoutFile)].assign(text.begin(), text.end());
  // Returns an empty span for a name that is not stored.
  auto finder = [&files](std::string_view name) {
    const auto it = files.find(std::string(name));
    return it == files.end() ? std::span<const std::uint8_t>{} : std::span<const std::uint8_t>(it->second);
  };
  TGameWindow read;
  LoadBuiltInGameFormLayout(finder, read.Parts());
  ExpectSameLists(read.main, written.main);

  // Removing one picture's data file makes the whole load fail. Clearing every file also removes
  // the layout itself, and that load fails too.
  files.erase("pictures/Wall/7.picdata");
  TGameWindow partial;
  EXPECT_THROW(LoadBuiltInGameFormLayout(finder, partial.Parts()), ELayoutError);
  files.clear();
  EXPECT_THROW(LoadBuiltInGameFormLayout(finder, partial.Parts()), ELayoutError);
}

}  // namespace
}  // namespace quellrun
