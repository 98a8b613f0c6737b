// SPDX-License-Identifier: GPL-3.0-or-later
// null_input.h -- a settable key table, foreground window, scripted direct keyboard and
// joysticks, for tests of the input component.
#pragma once
#include <deque>
#include <map>
#include <memory>

#include "engine/platform/input_platform.h"

namespace quellrun {

class TTestInputPlatform;

// The directly read keyboard of the test platform. It reads the platform's ScanCodes
// while acquired; it loses its input when the platform says so.
class TTestDirectKeyboard : public TDirectKeyboard {
 public:
  explicit TTestDirectKeyboard(TTestInputPlatform& platform);
  ~TTestDirectKeyboard() override;
  bool SetCooperativeLevel(TWindowHandle window, std::uint32_t flags) override;
  bool Acquire() override;
  void Unacquire() override;
  TDeviceRead ReadState(TKeyTable& scanCodes) override;

  bool Acquired = false;
  TWindowHandle CoopWindow = 0;
  std::uint32_t CoopFlags = 0;

 private:
  TTestInputPlatform& platform_;
};

class TTestInputPlatform : public TInputPlatform {
 public:
  std::shared_ptr<TDirectInput> DirectInput() override;
  void GetKeyboardState(TKeyTable& keys) override { keys = KeyboardState; }
  TWindowHandle ForegroundWindow() override { return Foreground; }
  bool ReadJoystick(std::uint32_t id, TJoystickReading& reading) override;

  // Presses or releases a key in both tables: by key code in KeyboardState and by scan
  // code in ScanCodes.
  void SetKey(std::uint8_t keyCode, bool down) { KeyboardState[keyCode] = down ? 0x80 : 0; }
  void SetScanCode(std::uint8_t scanCode, bool down) { ScanCodes[scanCode] = down ? 0x80 : 0; }
  // Every directly read keyboard loses its input (another window took the foreground).
  void LoseInput();

  // Configuration.
  bool OffersDirectInput = true;
  bool KeyboardRefused = false;  // the direct keyboard cannot be made
  std::deque<TDeviceRead> ForcedReads;  // results the next reads give before the real one
  TKeyTable KeyboardState{};            // by key code
  TKeyTable ScanCodes{};                // by scan code
  TWindowHandle Foreground = 0;
  std::map<std::uint32_t, TJoystickReading> Joysticks;

  // Record.
  int DirectInputsMade = 0;
  std::weak_ptr<TDirectInput> Shared;
  TTestDirectKeyboard* Keyboard = nullptr;  // the live direct keyboard, if any

 private:
  friend class TTestDirectKeyboard;
};

}  // namespace quellrun
