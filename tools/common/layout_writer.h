// SPDX-License-Identifier: GPL-3.0-or-later
// layout_writer.h -- the other half of the stored layout, which only the artwork generator
// needs: the game window's components described as a layout, and a layout written as text.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "game/layout/game_form_layout.h"
#include "game/layout/stored_layout.h"

namespace quellrun {

// Receives a binary block that the text refers to by file name.
using TLayoutFileWriter = std::function<void(const std::string& file, std::span<const std::uint8_t> bytes)>;

// Writes a layout text, two spaces of indent per level, preceded by `comment` lines
// (each written after "// "). Binary values with a File go to `files` (which must then be
// given) and are written as @'file'.
std::string FormatLayout(const TLayoutObject& root, std::string_view comment = {},
                         const TLayoutFileWriter& files = {});

// Describes the parts as a layout. With a picture folder, every Picture.Data goes to the data
// file <folder>/<list>/<item>.picdata; without one it is written inline.
TLayoutObject StoreGameFormLayout(const TGameFormParts& parts, std::string_view pictureFolder = {});

// One image list as a layout object (used for Main and Wall).
TLayoutObject StoreImageList(std::string_view objectName, const TCustomDXImageList& list,
                             std::string_view displayName, std::string_view pictureFolder);

}  // namespace quellrun
