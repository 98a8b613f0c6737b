// SPDX-License-Identifier: GPL-3.0-or-later
// game_choices.cpp -- from the settings page's values to the game window's mode, keys and
// presentation.
#include "app/game/game_choices.h"

#include "app/game/game_form.h"


namespace quellrun {

namespace {

// The colour depth no display here offers, and what the game uses instead.
constexpr int kUnofferedDepth = 8;
constexpr int kDepthInstead = 16;

}  // namespace

// Width and height pass through unchanged, and only the depth is mapped: 800 x 600 x 8 becomes 800
// x 600 x 16, while 800 x 600 x 32 stays as it is.
TDisplayMode ChosenDisplayMode(const TUserSettings& settings) {
  const int depth = settings.VideoBitDepth();
  return TDisplayMode{settings.VideoWidth(), settings.VideoHeight(), depth == kUnofferedDepth ? kDepthInstead : depth};
}

// Non-empty exactly when ChosenDisplayMode replaces the depth, so the note and the mode agree.
std::string VideoChoicesNote(const TUserSettings& settings) {
  if (settings.VideoBitDepth() == kUnofferedDepth) return "Глубина 8 не поддерживается, будет 16";
  return {};
}

// The clearing runs before the chosen slots are written. With "Влево" set to L, every right-turn
// slot holding L becomes 0, then left[KeySlotChosen] becomes L. A stored right chosen slot that
// held L is cleared first and then overwritten anyway.
TKeyAssigns ChosenKeyAssigns(const TUserSettings& settings, const TKeyAssigns& stored) {
  TKeyAssigns keys = stored;
  auto& left = keys[static_cast<std::size_t>(InputState::InputLeft)];
  auto& right = keys[static_cast<std::size_t>(InputState::InputRight)];
  const std::int32_t leftKey = settings.LeftKey(), rightKey = settings.RightKey();
  for (std::int32_t& key : left)
    if (key == rightKey) key = 0;
  for (std::int32_t& key : right)
    if (key == leftKey) key = 0;
  left[KeySlotChosen] = leftKey;
  right[KeySlotChosen] = rightKey;
  return keys;
}

TGameChoices GameChoices(const TUserSettings& settings, const TKeyAssigns& stored) {
  TGameChoices choices;
  choices.Settings.Mode = ChosenDisplayMode(settings);
  choices.Settings.Keys = ChosenKeyAssigns(settings, stored);
  choices.Presentation.Windowed = !settings.FullScreen;
  // Hardware allows the presenter to choose its path itself, and without it frames are always
  // drawn by the raster path.
  choices.Presentation.Path = settings.Hardware ? TQtPresenter::TPath::Automatic : TQtPresenter::TPath::Raster;
  return choices;
}

void ApplyChoices(TGameForm& game, const TUserSettings& settings) {
  // The keys start from the layout's stored assignments and not from the current ones, so applying
  // choices again does not stack earlier choices.
  const TGameChoices choices = GameChoices(settings, game.StoredKeys());
  game.Configure(choices.Settings, choices.Presentation);
  game.SetSound(settings.Sound, settings.Volume);
}

}  // namespace quellrun
