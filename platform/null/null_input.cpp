// SPDX-License-Identifier: GPL-3.0-or-later
// null_input.cpp -- the test platform's direct keyboard, shared direct input and joysticks.
#include "platform/null/null_input.h"

namespace quellrun {

namespace {

// Hands out the scripted keyboard of the test platform; with KeyboardRefused set, CreateKeyboard
// gives null, so a keyboard that cannot be made can be covered.
class TTestDirectInput : public TDirectInput {
 public:
  explicit TTestDirectInput(TTestInputPlatform& platform) : platform_(platform) {}
  std::unique_ptr<TDirectKeyboard> CreateKeyboard() override {
    if (platform_.KeyboardRefused) return nullptr;
    return std::make_unique<TTestDirectKeyboard>(platform_);
  }

 private:
  TTestInputPlatform& platform_;
};

}  // namespace

// Each new keyboard registers itself as the platform's live one, replacing any earlier one, so
// LoseInput and the tests reach the most recently made keyboard.
TTestDirectKeyboard::TTestDirectKeyboard(TTestInputPlatform& platform) : platform_(platform) {
  platform_.Keyboard = this;
}

// Unregisters only while it is still the registered one, so destroying an older keyboard leaves a
// newer one in place.
TTestDirectKeyboard::~TTestDirectKeyboard() {
  if (platform_.Keyboard == this) platform_.Keyboard = nullptr;
}

bool TTestDirectKeyboard::SetCooperativeLevel(TWindowHandle window, std::uint32_t flags) {
  CoopWindow = window;
  CoopFlags = flags;
  return true;
}

bool TTestDirectKeyboard::Acquire() {
  // A foreground device can only be had while its window is in the foreground.
  if ((CoopFlags & CoopForeground) != 0 && platform_.Foreground != CoopWindow) return false;
  Acquired = true;
  return true;
}

void TTestDirectKeyboard::Unacquire() { Acquired = false; }

TDeviceRead TTestDirectKeyboard::ReadState(TKeyTable& scanCodes) {
  // Forced results are used up one per read, even while the keyboard is not acquired; a forced Ok
  // falls through to the real read. Example: ForcedReads {InputLost, Ok} gives InputLost, then the
  // real result twice running.
  if (!platform_.ForcedReads.empty()) {
    const TDeviceRead forced = platform_.ForcedReads.front();
    platform_.ForcedReads.pop_front();
    if (forced != TDeviceRead::Ok) return forced;
  }
  if (!Acquired) return TDeviceRead::NotAcquired;
  scanCodes = platform_.ScanCodes;
  return TDeviceRead::Ok;
}

std::shared_ptr<TDirectInput> TTestInputPlatform::DirectInput() {
  if (!OffersDirectInput) return nullptr;
  // While an earlier instance is still alive it is shared, and DirectInputsMade counts only the
  // fresh ones.
  if (auto existing = Shared.lock()) return existing;
  auto made = std::make_shared<TTestDirectInput>(*this);
  ++DirectInputsMade;
  Shared = made;
  return made;
}

bool TTestInputPlatform::ReadJoystick(std::uint32_t id, TJoystickReading& reading) {
  const auto it = Joysticks.find(id);
  if (it == Joysticks.end()) return false;
  reading = it->second;
  return true;
}

void TTestInputPlatform::LoseInput() {
  // The next reads then answer NotAcquired until the keyboard is acquired again.
  if (Keyboard != nullptr) Keyboard->Acquired = false;
}

}  // namespace quellrun
