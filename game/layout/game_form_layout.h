// SPDX-License-Identifier: GPL-3.0-or-later
// game_form_layout.h -- the game window's stored layout: the display's settings, the input
// component with its key assignments, and the image lists Main and Wall with their pictures.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/display/dx_draw.h"
#include "engine/input/dx_input.h"
#include "engine/picture/image_list.h"
#include "game/layout/stored_layout.h"

namespace quellrun {

// The built-in layout's file name among the embedded data files; its pictures live in data
// files of their own beside it (pictures/<list>/<item>.picdata).
inline constexpr std::string_view GameFormLayoutFile = "game_form.layout";

// The game window's components that the layout describes, found in it by these object
// names: DXDraw, DxInput, Main, Wall. A null part is skipped.
struct TGameFormParts {
  TCustomDXDraw* DXDraw = nullptr;
  TCustomDXInput* DxInput = nullptr;
  TCustomDXImageList* Main = nullptr;
  TCustomDXImageList* Wall = nullptr;
};

// Reads the layout into the parts:
// - the display's stored settings (Display.*, Options, AutoInitialize, AutoSize);
// - the input component's settings, its devices' settings and the keyboard's 432-byte key
//   assignments (stored as Keyboard.Assigns; the older Keyboard.Aissgns is read the same way);
// - each image list's ColorTable and items (the list's items are replaced), every
//   Picture.Data read through the stored picture reader; a list whose DXDraw names the
//   display object is bound to the display part.
// Reading ends as loading a window does: the display and the input component are told that
// they have been loaded. Unknown properties, values of the wrong kind or range, and
// malformed pictures raise ELayoutError (picture errors keep their message, prefixed with
// the item they belong to).
void LoadGameFormLayout(const TLayoutObject& layout, const TGameFormParts& parts);
void LoadGameFormLayout(std::string_view text, const TLayoutFileReader& files, const TGameFormParts& parts);

// Finds a built-in data file by its name (the program passes assets::Find); an empty span
// when there is none.
using TDataFileFinder = std::function<std::span<const std::uint8_t>(std::string_view name)>;

// Loads the built-in layout (GameFormLayoutFile and the data files it names) through `find`,
// as the game window does when it is created. A missing layout file raises ELayoutError.
void LoadBuiltInGameFormLayout(const TDataFileFinder& find, const TGameFormParts& parts);

// One image list read from its layout object (used for Main and Wall).
void LoadImageList(const TLayoutObject& object, TCustomDXImageList& list);

// The display's option names in stored order, the order of TDXDrawOption.
inline constexpr std::array<std::string_view, 15> kDXDrawOptionNames = {
    "doFullScreen", "doNoWindowChange", "doAllowReboot", "doWaitVBlank", "doAllowPalette256",
    "doSystemMemory", "doStretch", "doCenter", "doFlip", "do3D",
    "doDirectX7Mode", "doRetainedMode", "doHardware", "doSelectDriver", "doZBuffer",
};

}  // namespace quellrun
