// SPDX-License-Identifier: GPL-3.0-or-later
// qt_input.h -- the keyboard and joystick on Qt and Linux: key-down tables filled from the
// window system's key events, the foreground window, and /dev/input/js* joysticks.
#pragma once
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <map>
#include <memory>

#include "engine/core/component.h"
#include "engine/platform/input_platform.h"

namespace quellrun {

// The handle of a top-level window as the input layer knows it (the forms' FormWindow).
TWindowHandle QtWindowHandle(const QWindow* window);
// The handle of the top-level window that holds the widget (0 before it has a native
// window).
TWindowHandle QtWindowHandle(const QWidget* widget);

// The form component of a Qt window: its FormWindow is the window's handle as it is now
// (0 until the widget has a native window), so components that compare it with the
// foreground window follow the window when it is made anew.
class TQtFormComponent : public TComponent {
 public:
  explicit TQtFormComponent(QWidget* window, TComponent* owner = nullptr)
      : TComponent(owner), window_(window) {}
  bool IsForm() const override { return true; }
  TWindowHandle FormWindow() const override { return QtWindowHandle(window_.data()); }

 private:
  QPointer<QWidget> window_;
};

// Scan code of the keyboard table (1 Escape ... 200 up arrow) for a Linux input event code;
// 0 for keys the table does not know.
std::uint8_t ScanCodeFromLinuxKey(std::uint32_t code);
// Windows virtual-key code for a Qt key (with the keypad flag); 0 when it has none.
std::uint8_t VirtualKeyFromQtKey(int key, bool keypad);

// The virtual-key code of a key event: Qt's key where it names one, otherwise (the letters
// of a non-Latin layout) the key's position by its native scan code when `scanCodes` says
// the window system reports Linux key codes. 0 when neither gives one.
std::uint8_t VirtualKeyFromKeyEvent(const QKeyEvent& key, bool scanCodes);

// Watches every key event of the application and keeps two key-down tables: by scan code
// (when the window system reports Linux key codes) and by virtual-key code. The tables are
// cleared when the application loses the focus, since releases made elsewhere are not seen.
class TQtKeyTracker : public QObject {
  Q_OBJECT
 public:
  explicit TQtKeyTracker(QObject* parent = nullptr);
  ~TQtKeyTracker() override;

  const TKeyTable& ScanCodes() const { return scan_; }
  const TKeyTable& VirtualKeys() const { return virtual_; }
  // True when the window system reports key positions (X11, Wayland): the direct path.
  bool HasScanCodes() const { return has_scan_codes_; }
  // Counts the times the application lost the focus; a directly read keyboard acquired
  // before the last loss has lost its input.
  std::uint64_t FocusLosses() const { return focus_losses_; }
  void Clear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplicationStateChanged(Qt::ApplicationState state);

  TKeyTable scan_{};
  TKeyTable virtual_{};
  // Virtual key recorded at each press, by native code, so that the release clears the
  // same entry even when a modifier changed the key in between.
  std::map<quint32, std::uint8_t> pressed_;
  bool has_scan_codes_ = false;
  std::uint64_t focus_losses_ = 0;
};

// A Linux joystick device (/dev/input/jsN), read without blocking.
class TLinuxJoystick {
 public:
  explicit TLinuxJoystick(std::uint32_t id);
  ~TLinuxJoystick();
  TLinuxJoystick(const TLinuxJoystick&) = delete;
  TLinuxJoystick& operator=(const TLinuxJoystick&) = delete;
  // Drains the pending events; false when no joystick is attached under the number.
  bool Read(TJoystickReading& reading);

 private:
  bool Open();
  void Close();

  std::uint32_t id_;
  int fd_ = -1;
  std::int64_t next_open_ms_ = 0;  // absent devices are looked for again once a second
  std::int32_t axes_[3] = {0, 0, 0};
  std::uint32_t buttons_ = 0;
};

// The input platform of the program.
class TQtInputPlatform : public TInputPlatform {
 public:
  TQtInputPlatform();
  ~TQtInputPlatform() override;
  std::shared_ptr<TDirectInput> DirectInput() override;
  void GetKeyboardState(TKeyTable& keys) override;
  TWindowHandle ForegroundWindow() override;
  bool ReadJoystick(std::uint32_t id, TJoystickReading& reading) override;

  TQtKeyTracker& Tracker() { return *tracker_; }

 private:
  std::unique_ptr<TQtKeyTracker> tracker_;
  std::weak_ptr<TDirectInput> shared_;
  std::map<std::uint32_t, std::unique_ptr<TLinuxJoystick>> joysticks_;
};

}  // namespace quellrun
