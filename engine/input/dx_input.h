// SPDX-License-Identifier: GPL-3.0-or-later
// dx_input.h -- the input component: keyboard (and joystick) turned into 36 input states
// per poll through a table of up to three keys per state.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/platform/app_events.h"
#include "engine/core/component.h"
#include "engine/core/engine_error.h"
#include "engine/platform/input_platform.h"

namespace quellrun {

// Input component errors ("Form not found").
class EDXInputError : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

inline constexpr std::string_view SDXInputFormNotFound = "Form not found";

// The 36 input states, in their fixed order.
enum class InputState : std::uint8_t {
  InputUp, InputDown, InputLeft, InputRight,
  InputButton1, InputButton2, InputButton3, InputButton4, InputButton5, InputButton6,
  InputButton7, InputButton8, InputButton9, InputButton10, InputButton11, InputButton12,
  InputButton13, InputButton14, InputButton15, InputButton16, InputButton17, InputButton18,
  InputButton19, InputButton20, InputButton21, InputButton22, InputButton23, InputButton24,
  InputButton25, InputButton26, InputButton27, InputButton28, InputButton29, InputButton30,
  InputButton31, InputButton32,
};
inline constexpr int InputStateCount = 36;

// InputButton1 + (n - 1) for n = 1..32.
constexpr InputState InputButton(int n) { return static_cast<InputState>(3 + n); }

// A set of input states.
class TInputStates {
 public:
  constexpr TInputStates() = default;
  constexpr TInputStates(std::initializer_list<InputState> states) {
    for (InputState s : states) Include(s);
  }
  constexpr bool Contains(InputState s) const { return (bits_ & Bit(s)) != 0; }
  constexpr void Include(InputState s) { bits_ |= Bit(s); }
  constexpr void Exclude(InputState s) { bits_ &= ~Bit(s); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Clear() { bits_ = 0; }
  constexpr TInputStates& operator|=(const TInputStates& other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr std::uint64_t Bits() const { return bits_; }
  friend constexpr bool operator==(const TInputStates&, const TInputStates&) = default;

 private:
  static constexpr std::uint64_t Bit(InputState s) {
    return std::uint64_t{1} << static_cast<unsigned>(s);
  }
  std::uint64_t bits_ = 0;
};

// Virtual-key codes the tables use.
namespace vk {
inline constexpr std::uint8_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10,
                              Control = 0x11, Menu = 0x12, Capital = 0x14, Escape = 0x1B,
                              Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
                              Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D,
                              Delete = 0x2E, LWin = 0x5B, RWin = 0x5C, Apps = 0x5D,
                              Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D,
                              Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F2 = 0x71, F11 = 0x7A,
                              F12 = 0x7B, NumLock = 0x90, Scroll = 0x91, Oem1 = 0xBA,
                              OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD,
                              OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0, Oem4 = 0xDB,
                              Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE;
}  // namespace vk

// The keyboard's table from scan codes (0..255) to virtual-key codes; 0 is no key.
// Punctuation keys give their own key codes (; is Oem1, ' is Oem7, . is OemPeriod, ...),
// never the ASCII code of their character, which would collide with the arrows, Delete
// and the Windows keys.
extern const std::array<std::uint8_t, 256> ScanCodeToKey;

// Key assignments: virtual-key codes per input state, 0 for none. The first three slots are
// the stored ones; the fourth holds a key the player chose and is never stored, so the stored
// layout keeps its three slots and its format.
inline constexpr std::size_t KeySlotsStored = 3;
inline constexpr std::size_t KeySlotChosen = 3;
using TKeyAssigns = std::array<std::array<std::int32_t, KeySlotsStored + 1>, InputStateCount>;
inline constexpr std::size_t KeyAssignsStoredSize = 432;
using TStoredKeyAssigns = std::array<std::uint8_t, KeyAssignsStoredSize>;

// The built-in assignment (K/J/H/L, the arrows and the keypad; Z/space, X/Enter; F2).
TKeyAssigns DefaultKeyAssigns();

class TCustomDXInput;

// One input device of the component.
class TCustomInput {
 public:
  explicit TCustomInput(TCustomDXInput& dxinput);
  virtual ~TCustomInput() = default;
  TCustomInput(const TCustomInput&) = delete;
  TCustomInput& operator=(const TCustomInput&) = delete;

  // The device's states take part in the component's CurrentStates.
  bool BindInputStates = true;
  // The device is set up at all.
  bool Enabled = true;
  // Wanted by the stored layout; no device here offers force feedback.
  bool ForceFeedback = false;

  bool Initialized() const { return initialized_; }
  const TInputStates& DeviceStates() const { return states_; }
  TCustomDXInput& DXInput() const { return dxinput_; }

  // Releases the device: states cleared, not Initialized.
  virtual void Finalize();
  // Sets the device up (releasing it first).
  virtual void Initialize();
  // Cooperative-level flags: non-exclusive, or exclusive when force feedback is wanted
  // and available; foreground with the component's ActiveOnly, else background.
  virtual std::uint32_t CooperativeFlags() const;
  // Refreshes DeviceStates.
  virtual void PollDevice();

  // The directly read device's share of window events.
  virtual bool HasDirectDevice() const { return false; }
  virtual void AcquireDirect() {}
  virtual void ApplyCooperativeLevel(TWindowHandle) {}

 protected:
  // False when the device should read nothing this poll: not Initialized, or ActiveOnly
  // while another window is in the foreground.
  bool MayRead() const;
  bool ForceFeedbackAvailable() const { return false; }

  TCustomDXInput& dxinput_;
  TInputStates states_;
  bool initialized_ = false;
};

class TKeyboard : public TCustomInput {
 public:
  // The stored property name, and the older misspelt one that is still read.
  static constexpr std::string_view AssignsPropertyName = "Assigns";
  static constexpr std::string_view OldAssignsPropertyName = "Aissgns";

  // Builds the default assignment.
  explicit TKeyboard(TCustomDXInput& dxinput);
  ~TKeyboard() override;

  // 256 flags indexed by virtual-key code; bit 7 set means down.
  TKeyTable KeyStates{};
  TKeyAssigns Assigns{};

  // True when code is 1..255 and its KeyStates entry has bit 7 set.
  bool IsKeyDown(std::int32_t code) const;

  // The 432-byte stored form of the three stored slots: little-endian, code of state s,
  // slot j at 12 * s + 4 * j.
  TStoredKeyAssigns SaveAssigns() const;
  // Reads the stored form into the stored slots (the chosen slot keeps its key); false
  // (table unchanged) unless it is exactly 432 bytes.
  bool LoadAssigns(std::span<const std::uint8_t> data);
  // A stored property of the keyboard by name: "Assigns" or "Aissgns" read the table.
  // False for other names or a block of the wrong size.
  bool ReadStoredProperty(std::string_view name, std::span<const std::uint8_t> data);

  void Finalize() override;
  void Initialize() override;
  void PollDevice() override;
  bool HasDirectDevice() const override { return device_ != nullptr; }
  void AcquireDirect() override;
  void ApplyCooperativeLevel(TWindowHandle window) override;

 private:
  // Reads the direct device's scan codes into KeyStates; false when the read failed
  // after one re-acquire.
  bool ReadDirect();

  std::unique_ptr<TDirectKeyboard> device_;
};

// Axis values after the dead zone and range are applied.
struct TJoystickAxes {
  std::int32_t X = 0, Y = 0, Z = 0;
};

class TJoystick : public TCustomInput {
 public:
  explicit TJoystick(TCustomDXInput& dxinput) : TCustomInput(dxinput) {}

  bool AutoCenter = true;
  // Dead zones in percent of the half range; a value inside counts as 0.
  std::int32_t DeadZoneX = 50, DeadZoneY = 50, DeadZoneZ = 50;
  // Values outside the dead zone are scaled to -Range..Range.
  std::int32_t RangeX = 1000, RangeY = 1000, RangeZ = 1000;
  // Which joystick of the platform is read.
  std::uint32_t ID = 0;

  // The axes of the last poll.
  const TJoystickAxes& Axes() const { return axes_; }
  std::uint32_t Buttons() const { return buttons_; }

  void Initialize() override;
  std::uint32_t CooperativeFlags() const override;
  void PollDevice() override;

 private:
  TJoystickAxes axes_;
  std::uint32_t buttons_ = 0;
};

// Maps one raw axis reading to -range..range: the middle of the axis' span is 0, a value
// whose distance from it is at most deadZone percent of the half span counts as 0, and
// the rest of the span is stretched over the range.
std::int32_t MapJoystickAxis(const TJoystickAxis& axis, std::int32_t deadZone,
                             std::int32_t range);

// The mouse device. The platform offers no relative mouse reading, so it yields no states;
// the game window keeps it disabled and unbound.
class TMouse : public TCustomInput {
 public:
  explicit TMouse(TCustomDXInput& dxinput) : TCustomInput(dxinput) {}
};

class TCustomDXInput : public TComponent, public TActivationListener {
 public:
  // Creates the joystick, the keyboard and the mouse (in that order), with ActiveOnly and
  // UseDirectInput true, and finds the owner form. Raises EDXInputError "Form not found"
  // when no owner is a form. Devices are set up by Loaded.
  TCustomDXInput(TComponent* owner, TInputPlatform& platform, TActivationSource& activation);
  ~TCustomDXInput() override;

  TJoystick& Joystick() { return *joystick_; }
  TKeyboard& Keyboard() { return *keyboard_; }
  TMouse& Mouse() { return *mouse_; }
  // Joystick, keyboard, mouse.
  const std::vector<TCustomInput*>& Devices() const { return devices_; }

  bool ActiveOnly() const { return active_only_; }
  // Re-applies the cooperative levels (not before loading has ended).
  void SetActiveOnly(bool value);
  bool UseDirectInput() const { return use_direct_input_; }
  // Sets every device up again at once (once loading has ended).
  void SetUseDirectInput(bool value);

  // The states consumers read; a consumer may remove a state to take a press once.
  TInputStates CurrentStates;
  // The union of the bound devices' states at the previous poll.
  TInputStates PreviousStates;

  // End of loading: releases everything, obtains the shared direct input when
  // UseDirectInput, sets every device up, applies the cooperative levels and polls once.
  void Loaded();
  // Polls every device and moves CurrentStates by the edges since the previous poll: a
  // state newly held is added, a state newly released is removed.
  void Poll();

  // The form's window was (re)created: the cooperative levels are applied again.
  void FormWindowCreated();
  // The form's window was activated: directly read devices are acquired unless
  // ActiveOnly holds and the window is not in the foreground.
  void FormWindowActivated();

  void ApplicationActivated() override { FormWindowActivated(); }
  void ApplicationDeactivated() override {}

  TComponent* Form() const { return form_; }
  TWindowHandle Window() const { return form_->FormWindow(); }
  TInputPlatform& Platform() const { return platform_; }
  TDirectInput* DirectInputObject() const { return direct_input_.get(); }
  // True when the component's window exists and is the foreground window.
  bool IsForeground() const {
    const TWindowHandle window = Window();
    return window != 0 && platform_.ForegroundWindow() == window;
  }

 private:
  void FinalizeAll();
  void InitializeAll();
  void ApplyCooperativeLevels();

  TInputPlatform& platform_;
  TActivationSource& activation_;
  TComponent* form_;
  std::unique_ptr<TJoystick> joystick_;
  std::unique_ptr<TKeyboard> keyboard_;
  std::unique_ptr<TMouse> mouse_;
  std::vector<TCustomInput*> devices_;
  std::shared_ptr<TDirectInput> direct_input_;
  bool active_only_ = true;
  bool use_direct_input_ = true;
  bool loaded_ = false;
};

// The input component the game window holds as DxInput.
class TDXInput : public TCustomDXInput {
 public:
  using TCustomDXInput::TCustomDXInput;
};

}  // namespace quellrun
