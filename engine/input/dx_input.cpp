// SPDX-License-Identifier: GPL-3.0-or-later
// dx_input.cpp -- input states from the keyboard and joystick: polling, edges, assignments.
#include "engine/input/dx_input.h"

#include <algorithm>
#include <cmath>

namespace quellrun {

namespace {

// Built at compile time; any scan code not set stays 0, which ReadDirect treats as no key. Several
// scan codes map to the same key (28 and 156 both give Return, 42 and 54 both give Shift), so
// either physical key reports the same state.
constexpr std::array<std::uint8_t, 256> MakeScanCodeToKey() {
  std::array<std::uint8_t, 256> t{};
  t[1] = vk::Escape;
  // Scan codes 2..10 take consecutive codes: i = 2 gives 0x31 and i = 10 gives 0x39.
  for (int i = 2; i <= 10; ++i) t[i] = static_cast<std::uint8_t>(0x31 + (i - 2));  // 1..9
  t[11] = 0x30;                                                                  // 0
  t[12] = vk::OemMinus;
  t[13] = vk::OemPlus;
  t[14] = vk::Back;
  t[15] = vk::Tab;
  const char row1[] = "QWERTYUIOP";
  // Each letter is stored as its uppercase character code; the loop count stops before the
  // string's terminator.
  for (int i = 0; i < 10; ++i) t[16 + i] = static_cast<std::uint8_t>(row1[i]);
  t[26] = vk::Oem4;  // [
  t[27] = vk::Oem6;  // ]
  t[28] = vk::Return;
  t[29] = vk::Control;
  const char row2[] = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i) t[30 + i] = static_cast<std::uint8_t>(row2[i]);
  t[39] = vk::Oem1;  // ;
  t[40] = vk::Oem7;  // '
  t[41] = vk::Oem3;  // `
  t[42] = vk::Shift;
  t[43] = vk::Oem5;  // backslash
  const char row3[] = "ZXCVBNM";
  for (int i = 0; i < 7; ++i) t[44 + i] = static_cast<std::uint8_t>(row3[i]);
  t[51] = vk::OemComma;
  t[52] = vk::OemPeriod;
  t[53] = vk::Oem2;  // /
  t[54] = vk::Shift;
  t[55] = vk::Multiply;  // keypad *
  t[56] = vk::Menu;
  t[57] = vk::Space;
  t[58] = vk::Capital;
  // F1..F10 fill scan codes 59..68 in order; F11 and F12 sit elsewhere in the scan code range, so
  // they are set on their own.
  for (int i = 59; i <= 68; ++i) t[i] = static_cast<std::uint8_t>(vk::F1 + (i - 59));
  t[69] = vk::NumLock;
  t[70] = vk::Scroll;
  const std::uint8_t keypad[] = {0x67, 0x68, 0x69, 0x6D, 0x64, 0x65, 0x66,
                                 0x6B, 0x61, 0x62, 0x63, 0x60, 0x6E};
  // The 13 entries fill scan codes 71..83 in the order listed.
  for (int i = 0; i < 13; ++i) t[71 + i] = keypad[i];
  t[87] = vk::F11;
  t[88] = vk::F12;
  t[156] = vk::Return;  // keypad Enter
  t[157] = vk::Control;
  t[181] = vk::Divide;
  t[184] = vk::Menu;
  t[199] = vk::Home;
  t[200] = vk::Up;
  t[201] = vk::Prior;
  t[203] = vk::Left;
  t[205] = vk::Right;
  t[207] = vk::End;
  t[208] = vk::Down;
  t[209] = vk::Next;
  t[210] = vk::Insert;
  t[211] = vk::Delete;
  t[219] = vk::LWin;
  t[220] = vk::RWin;
  t[221] = vk::Apps;
  return t;
}

// The state's underlying value is used directly as its index into the assignment and state tables.
std::size_t StateIndex(InputState s) { return static_cast<std::size_t>(s); }

}  // namespace

// constinit makes the table exist before any code runs, so input read during static initialization
// still finds it filled.
constinit const std::array<std::uint8_t, 256> ScanCodeToKey = MakeScanCodeToKey();

// Each state holds up to four key codes, and 0 marks an empty slot because IsKeyDown rejects codes
// below 1. States not listed here keep all zeros, so no key can set them.
TKeyAssigns DefaultKeyAssigns() {
  TKeyAssigns a{};
  a[StateIndex(InputState::InputUp)] = {0x4B, vk::Up, 0x68, 0};
  a[StateIndex(InputState::InputDown)] = {0x4A, vk::Down, 0x62, 0};
  a[StateIndex(InputState::InputLeft)] = {0x48, vk::Left, 0x64, 0};
  a[StateIndex(InputState::InputRight)] = {0x4C, vk::Right, 0x66, 0};
  a[StateIndex(InputState::InputButton1)] = {0x5A, vk::Space, 0, 0};
  a[StateIndex(InputState::InputButton2)] = {0x58, vk::Return, 0, 0};
  a[StateIndex(InputState::InputButton9)] = {vk::F2, 0, 0, 0};
  return a;
}

// --- devices ---------------------------------------------------------------------------

TCustomInput::TCustomInput(TCustomDXInput& dxinput) : dxinput_(dxinput) {}

// Clears the reported states and marks the device uninitialized; derived Finalize overrides call
// this last.
void TCustomInput::Finalize() {
  states_.Clear();
  initialized_ = false;
}

// Finalizing first means a second Initialize starts from empty states; the device counts as
// initialized only while Enabled.
void TCustomInput::Initialize() {
  Finalize();
  initialized_ = Enabled;
}

// Access is exclusive only when force feedback is both requested and available; foreground or
// background follows the component's ActiveOnly.
std::uint32_t TCustomInput::CooperativeFlags() const {
  const std::uint32_t access =
      ForceFeedback && ForceFeedbackAvailable() ? CoopExclusive : CoopNonExclusive;
  return access | (dxinput_.ActiveOnly() ? CoopForeground : CoopBackground);
}

void TCustomInput::PollDevice() { states_.Clear(); }

// Reading is refused before Initialize, and also while ActiveOnly is set and the form is not in
// the foreground.
bool TCustomInput::MayRead() const {
  if (!initialized_) return false;
  return !(dxinput_.ActiveOnly() && !dxinput_.IsForeground());
}

TKeyboard::TKeyboard(TCustomDXInput& dxinput)
    : TCustomInput(dxinput), Assigns(DefaultKeyAssigns()) {}

TKeyboard::~TKeyboard() { TKeyboard::Finalize(); }

// Only the high bit 0x80 counts as pressed; codes outside 1..255 always read as up.
bool TKeyboard::IsKeyDown(std::int32_t code) const {
  return code >= 1 && code <= 255 && (KeyStates[static_cast<std::size_t>(code)] & 0x80) != 0;
}

// Each slot is written as four little-endian bytes with a 12-byte stride per state: state 1, slot
// 2 holding 0x102 lands at bytes 20..23 as 02 01 00 00.
TStoredKeyAssigns TKeyboard::SaveAssigns() const {
  TStoredKeyAssigns out{};
  for (std::size_t s = 0; s < Assigns.size(); ++s)
    for (std::size_t j = 0; j < KeySlotsStored; ++j) {
      const auto v = static_cast<std::uint32_t>(Assigns[s][j]);
      for (std::size_t b = 0; b < 4; ++b)
        out[12 * s + 4 * j + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
  return out;
}

// A buffer of the wrong size is rejected and Assigns stays untouched; otherwise the bytes are read
// back in the same layout SaveAssigns writes.
bool TKeyboard::LoadAssigns(std::span<const std::uint8_t> data) {
  if (data.size() != KeyAssignsStoredSize) return false;
  for (std::size_t s = 0; s < Assigns.size(); ++s)
    for (std::size_t j = 0; j < KeySlotsStored; ++j) {
      std::uint32_t v = 0;
      for (std::size_t b = 0; b < 4; ++b) v |= std::uint32_t{data[12 * s + 4 * j + b]} << (8 * b);
      Assigns[s][j] = static_cast<std::int32_t>(v);
    }
  return true;
}

bool TKeyboard::ReadStoredProperty(std::string_view name, std::span<const std::uint8_t> data) {
  if (name != AssignsPropertyName && name != OldAssignsPropertyName) return false;
  return LoadAssigns(data);
}

// The device is unacquired before it is released, and the key table is zeroed so IsKeyDown reports
// every key up afterwards.
void TKeyboard::Finalize() {
  if (device_) device_->Unacquire();
  device_.reset();
  KeyStates.fill(0);
  TCustomInput::Finalize();
}

// Without a DirectInput object the keyboard still initializes and polls the platform's keyboard
// state instead.
void TKeyboard::Initialize() {
  Finalize();
  if (!Enabled) return;
  if (TDirectInput* di = dxinput_.DirectInputObject()) {
    device_ = di->CreateKeyboard();
    if (!device_) return;  // not Initialized: the keyboard yields no states
  }
  initialized_ = true;
}

void TKeyboard::AcquireDirect() {
  if (device_) device_->Acquire();
}

void TKeyboard::ApplyCooperativeLevel(TWindowHandle window) {
  if (device_) device_->SetCooperativeLevel(window, CooperativeFlags());
}

bool TKeyboard::ReadDirect() {
  TKeyTable scan{};
  TDeviceRead result = device_->ReadState(scan);
  // Retries only once, then gives up for this poll.
  if (result == TDeviceRead::InputLost || result == TDeviceRead::NotAcquired) {
    // The form's window may have been made (or made anew) since the levels were last
    // applied; a device that is not acquired takes them again before acquiring.
    device_->SetCooperativeLevel(dxinput_.Window(), CooperativeFlags());
    device_->Acquire();
    result = device_->ReadState(scan);
  }
  if (result != TDeviceRead::Ok) return false;
  // Only the pressed bit is copied, translated through ScanCodeToKey; scan codes that map to 0 are
  // dropped.
  for (std::size_t sc = 0; sc < scan.size(); ++sc) {
    const std::uint8_t key = ScanCodeToKey[sc];
    if ((scan[sc] & 0x80) != 0 && key != 0) KeyStates[key] = 0x80;
  }
  return true;
}

// KeyStates and states_ are cleared first, so a refused or failed read reports nothing held.
void TKeyboard::PollDevice() {
  KeyStates.fill(0);
  states_.Clear();
  if (!MayRead()) return;
  if (device_) {
    if (!ReadDirect()) KeyStates.fill(0);  // a failed read leaves every key up
  } else {
    dxinput_.Platform().GetKeyboardState(KeyStates);
  }
  // A state is included as soon as any one of its assigned keys is down.
  for (std::size_t s = 0; s < Assigns.size(); ++s)
    for (std::int32_t code : Assigns[s])
      if (IsKeyDown(code)) {
        states_.Include(static_cast<InputState>(s));
        break;
      }
}

// Maps a raw reading to -range..range. With Min 0, Max 100, deadZone 50 and range 1000, Value 75
// gives n = 0.5, which is inside the dead zone, so 0; Value 90 gives n = 0.8, so (0.3 / 0.5) *
// 1000 = 600.
std::int32_t MapJoystickAxis(const TJoystickAxis& axis, std::int32_t deadZone,
                             std::int32_t range) {
  // A degenerate axis would give half = 0, so it reads as centred instead of dividing by zero.
  if (axis.Max <= axis.Min) return 0;
  const double centre = (static_cast<double>(axis.Min) + axis.Max) / 2.0;
  const double half = (static_cast<double>(axis.Max) - axis.Min) / 2.0;
  const double n = std::clamp((axis.Value - centre) / half, -1.0, 1.0);
  const double dz = std::clamp(deadZone, 0, 100) / 100.0;
  const double a = std::fabs(n);
  // A dead zone of 100 or more keeps the axis at 0 whatever its value.
  if (a <= dz || dz >= 1.0) return 0;
  const double scaled = (a - dz) / (1.0 - dz) * range;
  const auto v = static_cast<std::int32_t>(std::lround(scaled));
  return n < 0 ? -v : v;
}

void TJoystick::Initialize() {
  Finalize();
  initialized_ = Enabled;
}

// Without AutoCenter, access is always exclusive, whether or not force feedback is set.
std::uint32_t TJoystick::CooperativeFlags() const {
  if (AutoCenter) return TCustomInput::CooperativeFlags();
  return CoopExclusive | (dxinput_.ActiveOnly() ? CoopForeground : CoopBackground);
}

// Axes and buttons are reset first, so an unread joystick reports neutral.
void TJoystick::PollDevice() {
  states_.Clear();
  axes_ = {};
  buttons_ = 0;
  if (!MayRead()) return;
  TJoystickReading r;
  if (!dxinput_.Platform().ReadJoystick(ID, r)) return;  // nothing attached
  axes_.X = MapJoystickAxis(r.X, DeadZoneX, RangeX);
  axes_.Y = MapJoystickAxis(r.Y, DeadZoneY, RangeY);
  axes_.Z = MapJoystickAxis(r.Z, DeadZoneZ, RangeZ);
  buttons_ = r.Buttons;
  // Bit b sets InputButton(b + 1), so bit 0 is button 1.
  for (int b = 0; b < 32; ++b)
    if ((buttons_ >> b) & 1u) states_.Include(InputButton(b + 1));
  // Any nonzero mapped value sets a direction; only the dead zone filters out small movement.
  if (axes_.X < 0) states_.Include(InputState::InputLeft);
  if (axes_.X > 0) states_.Include(InputState::InputRight);
  if (axes_.Y < 0) states_.Include(InputState::InputUp);
  if (axes_.Y > 0) states_.Include(InputState::InputDown);
}

// --- the component ---------------------------------------------------------------------

TCustomDXInput::TCustomDXInput(TComponent* owner, TInputPlatform& platform,
                               TActivationSource& activation)
    : TComponent(owner), platform_(platform), activation_(activation) {
  form_ = FindOwnerForm();
  if (form_ == nullptr) throw EDXInputError(std::string(SDXInputFormNotFound));
  joystick_ = std::make_unique<TJoystick>(*this);
  keyboard_ = std::make_unique<TKeyboard>(*this);
  mouse_ = std::make_unique<TMouse>(*this);
  // This order (joystick, keyboard, mouse) is the order used for initializing, polling and
  // finalizing.
  devices_ = {joystick_.get(), keyboard_.get(), mouse_.get()};
  activation_.AddActivationListener(this);
}

// Removing the listener first stops activation calls arriving mid-teardown; the devices are
// finalized before the DirectInput object is released.
TCustomDXInput::~TCustomDXInput() {
  activation_.RemoveActivationListener(this);
  FinalizeAll();
  direct_input_.reset();
}

void TCustomDXInput::FinalizeAll() {
  for (TCustomInput* d : devices_) d->Finalize();
}

void TCustomDXInput::InitializeAll() {
  for (TCustomInput* d : devices_) d->Initialize();
}

void TCustomDXInput::ApplyCooperativeLevels() {
  for (TCustomInput* d : devices_)
    if (d->HasDirectDevice()) d->ApplyCooperativeLevel(Window());
}

// A full restart of the devices; the closing Poll seeds PreviousStates so the next Poll sees edges
// relative to the current input.
void TCustomDXInput::Loaded() {
  loaded_ = true;
  FinalizeAll();
  direct_input_.reset();
  if (use_direct_input_) direct_input_ = platform_.DirectInput();
  InitializeAll();
  ApplyCooperativeLevels();
  Poll();
}

void TCustomDXInput::SetActiveOnly(bool value) {
  active_only_ = value;
  if (loaded_) ApplyCooperativeLevels();
}

// After loading, any change rebuilds every device through Loaded.
void TCustomDXInput::SetUseDirectInput(bool value) {
  use_direct_input_ = value;
  if (loaded_) Loaded();
}

// CurrentStates changes only on edges: a newly held state is included and a newly released one
// excluded. If other code clears a state while it stays held, the state does not return until it
// is released and pressed again.
void TCustomDXInput::Poll() {
  TInputStates now;
  for (TCustomInput* d : devices_) {
    d->PollDevice();
    if (d->BindInputStates) now |= d->DeviceStates();
  }
  for (int i = 0; i < InputStateCount; ++i) {
    const auto s = static_cast<InputState>(i);
    if (now.Contains(s) && !PreviousStates.Contains(s)) CurrentStates.Include(s);
    if (!now.Contains(s) && PreviousStates.Contains(s)) CurrentStates.Exclude(s);
  }
  PreviousStates = now;
}

void TCustomDXInput::FormWindowCreated() { ApplyCooperativeLevels(); }

// Acquisition is skipped while ActiveOnly holds and the form is not in the foreground.
void TCustomDXInput::FormWindowActivated() {
  if (active_only_ && !IsForeground()) return;
  for (TCustomInput* d : devices_)
    if (d->HasDirectDevice()) d->AcquireDirect();
}

}  // namespace quellrun
