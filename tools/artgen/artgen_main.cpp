// SPDX-License-Identifier: GPL-3.0-or-later
// artgen_main.cpp -- the artwork generator: writes the game window's stored layout with its
// pictures and the lobby's colour icons, or renders a contact sheet for review.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/picture/dib.h"
#include "engine/display/dx_draw.h"
#include "engine/input/dx_input.h"
#include "engine/picture/image_list.h"
#include "game/layout/game_form_layout.h"
#include "tools/common/layout_writer.h"
#include "platform/null/null_app_events.h"
#include "platform/null/null_input.h"
#include "tools/artgen/artwork.h"
#include "tools/artgen/contact_sheet.h"
#include "tools/artgen/png_io.h"
#include "game/rules.h"

namespace {

using namespace quellrun;
using artgen::TArtCatalogue;
using artgen::TPictureArt;
using artgen::TRaster;
using TFiles = std::map<std::string, std::vector<std::uint8_t>>;

constexpr const char* kUsage =
    "usage: artgen --out DIR                  write the built-in artwork into DIR (the assets folder)\n"
    "       artgen --list                     list the files that --out writes\n"
    "       artgen --contact-sheet OUT.png [--assets DIR]\n"
    "                                         render every pattern for review; with --assets, from the\n"
    "                                         stored files in DIR as the game reads them\n";

constexpr const char* kLayoutComment =
    "game_form.layout -- the game window's stored layout: display settings, input and key\n"
    "assignments, and the image lists Main and Wall. Written by tools/artgen; do not edit by hand.";

TDIB ToPicture(const TPictureArt& art) {
  TDIB dib;
  const int w = art.pixels.Width(), h = art.pixels.Height();
  dib.SetSize(w, h, art.bitCount, Layout888);
  const int bytes = art.bitCount / 8;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = dib.ScanLineForWrite(y);
    for (int x = 0; x < w; ++x) {
      const artgen::TRgba p = art.pixels.At(x, y);
      row[x * bytes + 0] = p.b;
      row[x * bytes + 1] = p.g;
      row[x * bytes + 2] = p.r;
      if (bytes == 4) row[x * bytes + 3] = 0;
    }
  }
  return dib;
}

void FillList(TCustomDXImageList& list, const std::vector<TPictureArt>& pictures) {
  for (const auto& art : pictures) {
    TPictureCollectionItem& item = list.Items().Add();
    item.SetName(art.name);
    item.PatternWidth = art.patternWidth;
    item.PatternHeight = art.patternHeight;
    item.Transparent = art.transparent;
    item.SetTransparentColor(MakeColor(art.transparentColour.r, art.transparentColour.g, art.transparentColour.b));
    item.SetPicture(ToPicture(art));
  }
}

// Every generated file by its path below the assets folder.
TFiles Generate() {
  const TArtCatalogue art = artgen::DrawCatalogue();
  TFiles files;

  TFormComponent form(1);
  TTestInputPlatform platform;
  TTestActivation activation;
  TDXDraw display(&form);
  display.Display().SetWidth(kGameScreenWidth);
  display.Display().SetHeight(kGameScreenHeight);
  display.Display().SetBitCount(kGameBitCount);
  display.Display().FixedBitCount = true;
  display.Display().FixedRatio = true;
  display.Display().FixedSize = false;
  display.SetOptions({TDXDrawOption::doFullScreen, TDXDrawOption::doAllowReboot, TDXDrawOption::doWaitVBlank,
                      TDXDrawOption::doCenter, TDXDrawOption::doDirectX7Mode, TDXDrawOption::doHardware,
                      TDXDrawOption::doSelectDriver});
  display.AutoInitialize = true;
  display.AutoSize = true;

  TDXInput input(&form, platform, activation);
  input.Keyboard().Assigns = DefaultKeyAssigns();
  input.Mouse().Enabled = false;
  input.Mouse().BindInputStates = false;

  TDXImageList main(&form), wall(&form);
  FillList(main, art.main);
  FillList(wall, art.wall);

  const TLayoutObject layout = StoreGameFormLayout({&display, &input, &main, &wall}, "pictures");
  const std::string text = FormatLayout(layout, kLayoutComment, [&](const std::string& file, std::span<const std::uint8_t> bytes) {
    files[file].assign(bytes.begin(), bytes.end());
  });
  files[std::string(GameFormLayoutFile)].assign(text.begin(), text.end());

  const std::vector<TRaster> icons = artgen::DrawColourIcons();
  for (std::size_t i = 0; i < icons.size(); ++i)
    files["icons/colour" + std::to_string(i) + ".png"] = artgen::EncodePng(icons[i]);
  for (int size : artgen::kAppIconSizes)
    files["icons/app/" + std::to_string(size) + ".png"] = artgen::EncodePng(artgen::DrawAppIcon(size));
  return files;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Reads the stored layout and icons from an assets folder back into pictures for the sheet.
bool LoadStored(const std::filesystem::path& dir, TArtCatalogue& art, std::vector<TRaster>& icons) {
  std::vector<std::uint8_t> text;
  if (!ReadFile(dir / GameFormLayoutFile, text)) {
    std::fprintf(stderr, "artgen: cannot read %s\n", (dir / GameFormLayoutFile).c_str());
    return false;
  }
  TDXImageList main, wall;
  LoadGameFormLayout(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                     [&](const std::string& file, std::vector<std::uint8_t>& bytes) { return ReadFile(dir / file, bytes); },
                     {nullptr, nullptr, &main, &wall});
  auto convert = [](const TCustomDXImageList& list, std::vector<TPictureArt>& out) {
    for (int32_t i = 0; i < list.Items().Count(); ++i) {
      const TPictureCollectionItem& item = list.Items().Items(i);
      TPictureArt a;
      a.name = item.Name();
      a.bitCount = item.Picture().BitCount();
      a.patternWidth = item.PatternWidth;
      a.patternHeight = item.PatternHeight;
      a.transparent = item.Transparent;
      const TColor key = item.TransparentColor();
      a.transparentColour = {ColorRed(key), ColorGreen(key), ColorBlue(key), 255};
      a.pixels = TRaster(item.Picture().Width(), item.Picture().Height());
      for (int y = 0; y < a.pixels.Height(); ++y)
        for (int x = 0; x < a.pixels.Width(); ++x) {
          const TColor c = item.Picture().PixelColor(x, y);
          a.pixels.At(x, y) = {ColorRed(c), ColorGreen(c), ColorBlue(c), 255};
        }
      out.push_back(std::move(a));
    }
  };
  convert(main, art.main);
  convert(wall, art.wall);
  for (int i = 0; i < 10; ++i) {
    std::vector<std::uint8_t> png;
    TRaster icon;
    const auto path = dir / ("icons/colour" + std::to_string(i) + ".png");
    if (!ReadFile(path, png) || !artgen::DecodePng(png, icon)) {
      std::fprintf(stderr, "artgen: cannot read %s\n", path.c_str());
      return false;
    }
    icons.push_back(std::move(icon));
  }
  return true;
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--out") == 0) {
    for (const auto& [name, bytes] : Generate())
      if (!WriteFile(std::filesystem::path(argv[2]) / name, bytes)) {
        std::fprintf(stderr, "artgen: cannot write %s\n", name.c_str());
        return 1;
      }
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const auto& entry : Generate()) std::printf("%s\n", entry.first.c_str());
    return 0;
  }
  if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--contact-sheet") == 0) {
    TArtCatalogue art;
    std::vector<TRaster> icons;
    if (argc == 5) {
      if (std::strcmp(argv[3], "--assets") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      if (!LoadStored(argv[4], art, icons)) return 1;
    } else {
      art = artgen::DrawCatalogue();
      icons = artgen::DrawColourIcons();
    }
    if (!WriteFile(argv[2], artgen::EncodePng(artgen::RenderContactSheet(art, icons)))) {
      std::fprintf(stderr, "artgen: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artgen: %s\n", e.what());
    return 1;
  }
}
