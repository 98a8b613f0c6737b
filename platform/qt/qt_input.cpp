// SPDX-License-Identifier: GPL-3.0-or-later
// qt_input.cpp -- key tables from Qt's key events, the direct keyboard over them, the
// foreground window, and Linux joystick devices.
#include "platform/qt/qt_input.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <cerrno>
#include <string>

#include "engine/input/dx_input.h"

namespace quellrun {

// Walks up to the top-level QWindow and uses its address as the handle, so child windows of one
// window share a handle; null gives 0.
TWindowHandle QtWindowHandle(const QWindow* window) {
  while (window != nullptr && window->parent() != nullptr) window = window->parent();
  return reinterpret_cast<TWindowHandle>(window);
}

TWindowHandle QtWindowHandle(const QWidget* widget) {
  // A widget whose window has no native window yet also gives 0, through the null case of the
  // overload above.
  if (widget == nullptr) return 0;
  return QtWindowHandle(widget->window()->windowHandle());
}

std::uint8_t ScanCodeFromLinuxKey(std::uint32_t code) {
  // Up to F12 the Linux codes are the keyboard's own scan codes; the extended keys sit
  // elsewhere.
  if (code >= 1 && code <= 88) return static_cast<std::uint8_t>(code);
  // Codes 1 to 88 come back unchanged above (e.g. 30 gives 30); the rest come from this table
  // (e.g. 103 gives 200), and unlisted codes give 0, which callers take as no scan code.
  switch (code) {
    case 96: return 156;   // keypad Enter
    case 97: return 157;   // right Ctrl
    case 98: return 181;   // keypad /
    case 99: return 183;   // Print
    case 100: return 184;  // right Alt
    case 102: return 199;  // Home
    case 103: return 200;  // up
    case 104: return 201;  // Page Up
    case 105: return 203;  // left
    case 106: return 205;  // right
    case 107: return 207;  // End
    case 108: return 208;  // down
    case 109: return 209;  // Page Down
    case 110: return 210;  // Insert
    case 111: return 211;  // Delete
    case 119: return 197;  // Pause
    case 125: return 219;  // left Windows key
    case 126: return 220;  // right Windows key
    case 127: return 221;  // menu key
    default: return 0;
  }
}

// Keypad keys are mapped first, so keypad digits and operators get their own codes rather than
// those of the main keyboard.
std::uint8_t VirtualKeyFromQtKey(int key, bool keypad) {
  if (keypad) {
    // Keypad digits: Key_0 gives 0x60, Key_7 gives 0x67.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint8_t>(0x60 + key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk: return vk::Multiply;
      case Qt::Key_Plus: return vk::Add;
      case Qt::Key_Minus: return vk::Subtract;
      case Qt::Key_Period: case Qt::Key_Comma: case Qt::Key_Delete: return vk::Decimal;
      case Qt::Key_Slash: return vk::Divide;
      case Qt::Key_Enter: return vk::Return;
      default: break;  // keypad arrows, Home, ... are the keys they name
    }
  }
  // Qt's codes for A to Z and 0 to 9 are their ASCII codes, used here unchanged; e.g. Key_A is
  // 0x41.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint8_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint8_t>(key);
  // Example: Key_F5 gives vk::F1 + 4.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<std::uint8_t>(vk::F1 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Return: case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: case Qt::Key_AltGr: return vk::Menu;
    case Qt::Key_Meta: case Qt::Key_Super_L: return vk::LWin;
    case Qt::Key_Super_R: return vk::RWin;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_NumLock: return vk::NumLock;
    case Qt::Key_ScrollLock: return vk::Scroll;
    case Qt::Key_Space: return vk::Space;
    // Punctuation: the keys' own codes, shifted or not.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return vk::Oem1;
    case Qt::Key_Equal: case Qt::Key_Plus: return vk::OemPlus;
    case Qt::Key_Comma: case Qt::Key_Less: return vk::OemComma;
    case Qt::Key_Minus: case Qt::Key_Underscore: return vk::OemMinus;
    case Qt::Key_Period: case Qt::Key_Greater: return vk::OemPeriod;
    case Qt::Key_Slash: case Qt::Key_Question: return vk::Oem2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return vk::Oem3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return vk::Oem4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return vk::Oem5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return vk::Oem6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return vk::Oem7;
    // Shifted digits keep the digit key's code.
    case Qt::Key_Exclam: return 0x31;
    case Qt::Key_At: return 0x32;
    case Qt::Key_NumberSign: return 0x33;
    case Qt::Key_Dollar: return 0x34;
    case Qt::Key_Percent: return 0x35;
    case Qt::Key_AsciiCircum: return 0x36;
    case Qt::Key_Ampersand: return 0x37;
    case Qt::Key_Asterisk: return 0x38;
    case Qt::Key_ParenLeft: return 0x39;
    case Qt::Key_ParenRight: return 0x30;
    // 0 means no key code; VirtualKeyFromKeyEvent may then fall back to the key's position.
    default: return 0;
  }
}

std::uint8_t VirtualKeyFromKeyEvent(const QKeyEvent& key, bool scanCodes) {
  const std::uint8_t vk = VirtualKeyFromQtKey(key.key(), key.modifiers() & Qt::KeypadModifier);
  // The fallback needs a native code of at least 8, because native codes here are Linux input
  // codes plus 8; e.g. native 38 is looked up as Linux code 30.
  if (vk != 0 || !scanCodes || key.nativeScanCode() < 8) return vk;
  // Letters of other layouts: the key at that position.
  return ScanCodeToKey[ScanCodeFromLinuxKey(key.nativeScanCode() - 8)];
}

// --- key tracker -----------------------------------------------------------------------

TQtKeyTracker::TQtKeyTracker(QObject* parent) : QObject(parent) {
  const QString platform = QGuiApplication::platformName();
  // Only these platforms are taken to give native codes that map to key positions; elsewhere the
  // scan-code table stays empty and DirectInput gives null.
  has_scan_codes_ = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  // Filtering the whole application sees key events before any widget can consume them.
  QCoreApplication::instance()->installEventFilter(this);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          &TQtKeyTracker::ApplicationStateChanged);
}

TQtKeyTracker::~TQtKeyTracker() {
  // The application object may already be gone when the tracker is destroyed.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

void TQtKeyTracker::Clear() {
  scan_.fill(0);
  virtual_.fill(0);
  pressed_.clear();
}

void TQtKeyTracker::ApplicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) return;
  // Leaving the application drops every key, because releases made while away never arrive and a
  // key held at the switch would stay down; the counter lets direct keyboards notice the loss.
  ++focus_losses_;
  Clear();
}

bool TQtKeyTracker::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A key event passes the filter once per receiver on its way (the window, then the
  // widgets); recording it is idempotent, so every copy may be recorded.
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Auto-repeated presses and releases are skipped, so a held key stays down without flickering
    // up.
    if (!key->isAutoRepeat()) {
      const bool down = type == QEvent::KeyPress;
      const quint32 native = key->nativeScanCode();
      std::uint8_t scan = 0;
      if (has_scan_codes_ && native >= 8) scan = ScanCodeFromLinuxKey(native - 8);
      std::uint8_t vk = VirtualKeyFromKeyEvent(*key, has_scan_codes_);
      // Events without a native code are keyed by their Qt key, offset by 0x10000 to keep them
      // apart from small native codes.
      const quint32 id = native != 0 ? native : 0x10000u + static_cast<quint32>(key->key());
      if (down) {
        // The code found at the press is remembered so the release clears that same code, even
        // when the release reports a different Qt key because a modifier changed in between;
        // presses with no code are not remembered.
        if (vk != 0) pressed_[id] = vk;
      } else if (const auto it = pressed_.find(id); it != pressed_.end()) {
        // A release with no remembered press uses the code worked out from the release itself.
        vk = it->second;
        pressed_.erase(it);
      }
      if (scan != 0) scan_[scan] = down ? 0x80 : 0;
      if (vk != 0) virtual_[vk] = down ? 0x80 : 0;
    }
  }
  // The event is never consumed; it goes on to its receiver.
  return QObject::eventFilter(watched, event);
}

// --- direct keyboard -------------------------------------------------------------------

namespace {

class TQtDirectKeyboard : public TDirectKeyboard {
 public:
  explicit TQtDirectKeyboard(TQtInputPlatform& platform) : platform_(platform) {}

  bool SetCooperativeLevel(TWindowHandle window, std::uint32_t flags) override {
    window_ = window;
    flags_ = flags;
    return true;
  }
  bool Acquire() override {
    // ForegroundWindow is 0 while the application is inactive, so a foreground keyboard cannot be
    // acquired then.
    if ((flags_ & CoopForeground) != 0 && platform_.ForegroundWindow() != window_) return false;
    acquired_ = true;
    // A snapshot of the focus-loss count; any later loss shows in ReadState as a changed count.
    acquired_at_ = platform_.Tracker().FocusLosses();
    return true;
  }
  void Unacquire() override { acquired_ = false; }
  TDeviceRead ReadState(TKeyTable& scanCodes) override {
    if (!acquired_) return TDeviceRead::NotAcquired;
    // Reports InputLost once, then NotAcquired until the keyboard is acquired again.
    if (platform_.Tracker().FocusLosses() != acquired_at_) {
      acquired_ = false;  // the focus went elsewhere since: input lost
      return TDeviceRead::InputLost;
    }
    scanCodes = platform_.Tracker().ScanCodes();
    return TDeviceRead::Ok;
  }

 private:
  TQtInputPlatform& platform_;
  TWindowHandle window_ = 0;
  std::uint32_t flags_ = 0;
  bool acquired_ = false;
  std::uint64_t acquired_at_ = 0;
};

class TQtDirectInput : public TDirectInput {
 public:
  explicit TQtDirectInput(TQtInputPlatform& platform) : platform_(platform) {}
  std::unique_ptr<TDirectKeyboard> CreateKeyboard() override {
    // Each call makes a new keyboard; all of them read the platform's one tracker.
    return std::make_unique<TQtDirectKeyboard>(platform_);
  }

 private:
  TQtInputPlatform& platform_;
};

}  // namespace

// --- joystick --------------------------------------------------------------------------

TLinuxJoystick::TLinuxJoystick(std::uint32_t id) : id_(id) {}

TLinuxJoystick::~TLinuxJoystick() { Close(); }

bool TLinuxJoystick::Open() {
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  // After a failed open, new tries wait a second, so a missing device is not probed on every read.
  if (now < next_open_ms_) return false;
  const std::string path = "/dev/input/js" + std::to_string(id_);
  // Nonblocking, so Read drains the queued events without waiting for more.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    next_open_ms_ = now + 1000;
    return false;
  }
  // State starts fresh on each opening; the initial events the driver sends then fill in the real
  // positions.
  axes_[0] = axes_[1] = axes_[2] = 0;
  buttons_ = 0;
  return true;
}

void TLinuxJoystick::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TLinuxJoystick::Read(TJoystickReading& reading) {
  // A closed device is opened on demand, subject to the one-second retry delay.
  if (fd_ < 0 && !Open()) return false;
  js_event e;
  for (;;) {
    const ssize_t n = ::read(fd_, &e, sizeof e);
    if (n == static_cast<ssize_t>(sizeof e)) {
      // Masking out JS_EVENT_INIT treats the initial-state events as ordinary changes.
      const auto kind = static_cast<std::uint8_t>(e.type & ~JS_EVENT_INIT);
      // Only the first three axes and first 32 buttons are kept; events for the others are read
      // and dropped.
      if (kind == JS_EVENT_AXIS && e.number < 3) axes_[e.number] = e.value;
      if (kind == JS_EVENT_BUTTON && e.number < 32) {
        const std::uint32_t bit = 1u << e.number;
        // Example: button 3 pressed sets the bit of value 8, and released clears it.
        buttons_ = e.value != 0 ? (buttons_ | bit) : (buttons_ & ~bit);
      }
      continue;
    }
    // An empty queue ends the loop with the state gathered so far; an interrupted read also ends
    // it, and the rest waits for the next call.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    // Unplugged (or a short read): let go and look for it again later.
    Close();
    // The same one-second delay as a failed open before the device is looked for again.
    next_open_ms_ = QDateTime::currentMSecsSinceEpoch() + 1000;
    return false;
  }
  // Each axis gives the raw value kept from the driver, with -32767 to 32767 as its range.
  reading.X = {axes_[0], -32767, 32767};
  reading.Y = {axes_[1], -32767, 32767};
  reading.Z = {axes_[2], -32767, 32767};
  reading.Buttons = buttons_;
  return true;
}

// --- platform --------------------------------------------------------------------------

TQtInputPlatform::TQtInputPlatform() : tracker_(std::make_unique<TQtKeyTracker>()) {}

TQtInputPlatform::~TQtInputPlatform() = default;

std::shared_ptr<TDirectInput> TQtInputPlatform::DirectInput() {
  // Without key positions from the window system there is no direct path; the key
  // codes of the fallback serve.
  if (!tracker_->HasScanCodes()) return nullptr;
  // While an earlier instance is alive it is shared rather than made anew.
  if (auto existing = shared_.lock()) return existing;
  auto made = std::make_shared<TQtDirectInput>(*this);
  shared_ = made;
  return made;
}

void TQtInputPlatform::GetKeyboardState(TKeyTable& keys) { keys = tracker_->VirtualKeys(); }

TWindowHandle TQtInputPlatform::ForegroundWindow() {
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return 0;
  // The focused top-level window's handle, made the same way as for widgets, so it compares equal
  // with the handle a keyboard was given for that window.
  return QtWindowHandle(QGuiApplication::focusWindow());
}

bool TQtInputPlatform::ReadJoystick(std::uint32_t id, TJoystickReading& reading) {
  auto& joystick = joysticks_[id];
  // A joystick is made on the first read of its id and kept, so its state and retry delay last
  // between reads; the id picks /dev/input/js<id>.
  if (!joystick) joystick = std::make_unique<TLinuxJoystick>(id);
  return joystick->Read(reading);
}

}  // namespace quellrun
