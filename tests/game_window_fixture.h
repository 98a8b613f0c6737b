// SPDX-License-Identifier: GPL-3.0-or-later
// game_window_fixture.h -- a game-window object on the null platform, with recording
// doubles (presenter, input, cursor), a test clock and idle slot, and a maps folder of its
// own; shared by the game window's and the game sprites' tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "game/play/game_window.h"
#include "game/maps/map_facts.h"
#include "platform/null/null_app_events.h"
#include "platform/null/null_cursor.h"
#include "platform/null/null_input.h"
#include "platform/null/null_presenter.h"

namespace quellrun::testing {

// A maps folder in a temporary directory, made the process's maps folder while it lives.
class TMapsFolder {
 public:
  TMapsFolder() {
    static int made = 0;  // folders may nest: each has its own
    root_ = std::filesystem::temp_directory_path() /
            ("quellrun_game_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "maps");
    old_ = MapDirectory();
    SetMapDirectory((root_ / "maps").string());
  }
  ~TMapsFolder() {
    SetMapDirectory(old_);
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / "maps" / name, std::ios::binary) << bytes;
  }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string old_;
};

using Log = std::vector<std::string>;

struct TRecordingPresenter : TTestDXDrawPresenter {
  Log* log = nullptr;
  void WaitForVerticalBlank() override {
    TTestDXDrawPresenter::WaitForVerticalBlank();
    if (log) log->push_back("vblank");
  }
  void Present(const TDirectDrawSurface& back, const TRect& dest) override {
    TTestDXDrawPresenter::Present(back, dest);
    if (log) log->push_back("present");
  }
};

// The joystick is read first in every poll of the input.
struct TRecordingInput : TTestInputPlatform {
  Log* log = nullptr;
  bool ReadJoystick(std::uint32_t id, TJoystickReading& reading) override {
    if (log) log->push_back("poll");
    return TTestInputPlatform::ReadJoystick(id, reading);
  }
};

// A sprite that writes its step (with the lag count) and its paint (with where the root
// put it, and whether it paints on a cleared surface) to the log.
struct TRecordingSprite : TSprite {
  Log& log;
  TCustomDXDraw& draw;
  bool killInStep = false;
  TRecordingSprite(Log& l, TCustomDXDraw& d) : log(l), draw(d) {
    Width = 10;
    Height = 10;
    X = 100;
    Y = 100;
  }
  ~TRecordingSprite() override { log.push_back("freed"); }
  void Step(int lag) override {
    log.push_back("step " + std::to_string(lag));
    if (killInStep) Kill();
  }
  void Paint() override {
    const bool cleared = draw.BackSurface()->ReadPixel(0, 0) == 0;
    log.push_back("paint at " + std::to_string(static_cast<int>(AbsX())) + "," +
                  std::to_string(static_cast<int>(AbsY())) + (cleared ? " on black" : " on old frame"));
  }
};

// A game window on the null platform, loaded from the built-in layout with `settings` and
// shown: its display started.
struct TShownGameWindow {
  explicit TShownGameWindow(const TGameSettings& settings = {}) {
    w.LoadStoredLayout(assets::Find, settings);
    w.Shown();
  }
  TFormComponent form{1};
  TTestDXDrawPresenter presenter;
  TTestInputPlatform input;
  TTestClock clock;
  TTestIdleHook idle;
  TTestActivation activation{true};
  TTestCursor cursor;
  TGameWindow w{form, TGameServices{presenter, input, clock, idle, activation, cursor}};
};

struct GameWindowFixture : ::testing::Test {
  TMapsFolder maps;
  TFormComponent form{1};
  TRecordingPresenter presenter;
  TRecordingInput input;
  TTestClock clock;
  TTestIdleHook idle;
  TTestActivation activation{true};
  TTestCursor cursor;
  Log log;
  TGameWindow w{form, TGameServices{presenter, input, clock, idle, activation, cursor}};

  GameWindowFixture() {
    input.Foreground = 1;  // the game window has the keyboard
    clock.Set(1000);
    cursor.Position = TPoint{960, 540};
    w.LoadStoredLayout(assets::Find);
    w.Resized(TRect{0, 0, 1920, 1080});
  }
  // One idle pass of the application, 16 ms after the previous one.
  void Tick() {
    clock.Advance(16);
    idle.RunIdle();
  }
  void Record() {
    presenter.log = &log;
    input.log = &log;
    cursor.OnRead = [this] { log.push_back("cursor"); };
  }
};

}  // namespace quellrun::testing
