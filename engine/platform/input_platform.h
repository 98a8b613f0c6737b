// SPDX-License-Identifier: GPL-3.0-or-later
// input_platform.h -- what the input component needs of the platform: the keyboard read
// directly by scan code (with acquiring as the window gains and loses the foreground), the
// window system's key table by key code, the foreground window and the joysticks.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/component.h"

namespace quellrun {

// 256 key flags; bit 7 set means down. Indexed by scan code or by virtual-key code.
using TKeyTable = std::array<std::uint8_t, 256>;

// Cooperative-level flags of a directly read device.
inline constexpr std::uint32_t CoopExclusive = 1;
inline constexpr std::uint32_t CoopNonExclusive = 2;
inline constexpr std::uint32_t CoopForeground = 4;
inline constexpr std::uint32_t CoopBackground = 8;

// Results of reading a directly read device.
enum class TDeviceRead {
  Ok,
  InputLost,    // the device lost its input (another window took the foreground)
  NotAcquired,  // the device was never acquired or was released
  Failed,
};

// The keyboard read directly: its state is 256 bytes indexed by scan code (1 Escape,
// 30 A, 200 up arrow, ...), as the keyboard's ScanCodeToKey expects.
class TDirectKeyboard {
 public:
  virtual ~TDirectKeyboard() = default;
  virtual bool SetCooperativeLevel(TWindowHandle window, std::uint32_t flags) = 0;
  virtual bool Acquire() = 0;
  virtual void Unacquire() = 0;
  virtual TDeviceRead ReadState(TKeyTable& scanCodes) = 0;
};

// The direct input path of the platform, shared by every input component that uses it.
class TDirectInput {
 public:
  virtual ~TDirectInput() = default;
  // The system keyboard; none when it cannot be made.
  virtual std::unique_ptr<TDirectKeyboard> CreateKeyboard() = 0;
};

// One joystick axis as the platform reads it: the value and the range it moves in.
struct TJoystickAxis {
  std::int32_t Value = 0;
  std::int32_t Min = 0;
  std::int32_t Max = 0;
};

// A joystick's state: X, Y and Z axes and buttons (bit i set: button i + 1 pressed).
struct TJoystickReading {
  TJoystickAxis X, Y, Z;
  std::uint32_t Buttons = 0;
};

class TInputPlatform {
 public:
  virtual ~TInputPlatform() = default;
  // The shared direct input object, made on first use and kept while any holder keeps
  // it; none when the platform offers no direct path.
  virtual std::shared_ptr<TDirectInput> DirectInput() = 0;
  // The window system's keyboard state indexed by virtual-key code (the fallback path).
  virtual void GetKeyboardState(TKeyTable& keys) = 0;
  // The window that has the keyboard focus now, or 0.
  virtual TWindowHandle ForegroundWindow() = 0;
  // Reads joystick `id`; false when none is attached under that number.
  virtual bool ReadJoystick(std::uint32_t id, TJoystickReading& reading) = 0;
};

}  // namespace quellrun
