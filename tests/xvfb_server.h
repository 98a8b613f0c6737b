// SPDX-License-Identifier: GPL-3.0-or-later
// xvfb_server.h -- a private X server for end-to-end tests and benchmarks: Xvfb started on a
// display number it picks itself (-displayfd, so parallel runs never collide), screenshots
// read from xwd, and keys and pointer moves sent with xdotool.
#pragma once
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quellrun::testing {

class TXvfb {
 public:
  // True when the Xvfb, xwd and xdotool programs are installed.
  static bool Installed() {
    return !QStandardPaths::findExecutable("Xvfb").isEmpty() && !QStandardPaths::findExecutable("xwd").isEmpty() &&
           !QStandardPaths::findExecutable("xdotool").isEmpty();
  }

  // Starts Xvfb with one screen per entry of `screens` ("1920x1080x24"); Ok() tells whether
  // it came up within a generous deadline.
  explicit TXvfb(const std::vector<std::string>& screens) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"};
    for (std::size_t i = 0; i < screens.size(); ++i) {
      args.push_back("-screen");
      args.push_back(std::to_string(i));
      args.push_back(screens[i]);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    // The server writes its display number and a newline once it accepts clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char c;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') {
        display_ = ":" + number;
        break;
      }
      number += c;
    }
    ::close(fds[0]);
  }

  ~TXvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  bool Ok() const { return !display_.empty(); }
  // ":N"; screen s of it is ":N.s".
  const std::string& Display() const { return display_; }
  // The environment a program needs to show its windows on this screen through X.
  QStringList Environment() const { return {"DISPLAY=" + QString::fromStdString(display_), "QT_QPA_PLATFORM=xcb"}; }
  std::string Screen(int s) const { return display_ + "." + std::to_string(s); }

  // Runs a shell command with DISPLAY set to screen `s`; answers its exit status.
  int Run(const std::string& command, int s = 0) const {
    return std::system(("DISPLAY=" + Screen(s) + " " + command + " >/dev/null 2>&1").c_str());
  }
  // Sends keys (xdotool's key names) to the window that has the keyboard.
  bool Key(const std::string& keys, int s = 0) const { return Run("xdotool key " + keys, s) == 0; }
  bool KeyDown(const std::string& key, int s = 0) const { return Run("xdotool keydown " + key, s) == 0; }
  bool KeyUp(const std::string& key, int s = 0) const { return Run("xdotool keyup " + key, s) == 0; }
  bool MovePointer(int x, int y, int s = 0) const {
    return Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y), s) == 0;
  }

  // The whole screen `s` as xwd reads it; a null image when that fails.
  QImage Screenshot(int s = 0) const {
    const std::string command = "xwd -root -silent -display " + Screen(s);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    ::pclose(pipe);
    return FromXwd(bytes);
  }

  // Reads an xwd dump of a 24- or 32-bit true-colour screen.
  static QImage FromXwd(const std::vector<std::uint8_t>& b) {
    auto card = [&](std::size_t i) -> std::uint32_t {
      if (b.size() < 4 * i + 4) return 0;
      const std::uint8_t* p = b.data() + 4 * i;
      return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    };
    const std::uint32_t headerSize = card(0), format = card(2), width = card(4), height = card(5),
                        byteOrder = card(7), bitsPerPixel = card(11), bytesPerLine = card(12),
                        redMask = card(14), greenMask = card(15), blueMask = card(16), colours = card(19);
    if (format != 2 || width == 0 || height == 0 || width > 16384 || height > 16384) return {};
    // Pixels are packed in 3 bytes (24 bits) or stored in 4; rows may carry padding.
    const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || bytesPerLine < width * bytesPerPixel) return {};
    const std::size_t data = std::size_t{headerSize} + std::size_t{colours} * 12;
    if (b.size() < data + std::size_t{bytesPerLine} * height) return {};
    auto channel = [](std::uint32_t v, std::uint32_t mask) {
      int shift = 0;
      while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
      }
      return static_cast<int>((v >> shift) & 0xFF);
    };
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = b.data() + data + std::size_t{y} * bytesPerLine;
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = row + bytesPerPixel * x;
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < bytesPerPixel; ++i)
          v |= std::uint32_t{p[i]} << (8 * (byteOrder == 0 ? i : bytesPerPixel - 1 - i));
        out[x] = qRgb(channel(v, redMask), channel(v, greenMask), channel(v, blueMask));
      }
    }
    return image;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The pixels of `image` inside `area` for which `pick(qRgb)` holds: how many, and the
// rectangle around them (empty when none).
struct TPixelCount {
  int Count = 0;
  QRect Around;
};
template <class F>
TPixelCount CountPixels(const QImage& image, const QRect& area, F&& pick) {
  TPixelCount c;
  const QRect a = area.intersected(image.rect());
  for (int y = a.top(); y <= a.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = a.left(); x <= a.right(); ++x)
      if (pick(row[x])) {
        ++c.Count;
        c.Around |= QRect(x, y, 1, 1);
      }
  }
  return c;
}

inline bool NotBlack(QRgb p) { return (p & 0xFFFFFF) != 0; }
// The game's brick walls (orange and their darker mortar); nothing in the lobby has it.
inline bool BrickColour(QRgb p) { return qRed(p) > 140 && qRed(p) > qGreen(p) + 50 && qGreen(p) > 40 && qBlue(p) < 100; }

// Polls `done` every 50 ms until it holds or `ms` pass; answers whether it held.
template <class F>
bool WaitUntil(F&& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Takes screenshots of screen `s` of `screen` into `shot` until `shows(shot)` holds for one
// or `ms` pass; answers whether one did. `shot` keeps the last screenshot either way.
template <class F>
bool WaitForScreen(const TXvfb& screen, QImage& shot, F&& shows, int ms = 20000, int s = 0) {
  return WaitUntil(
      [&] {
        shot = screen.Screenshot(s);
        return !shot.isNull() && shows(shot);
      },
      ms);
}

#ifdef QUELLRUN_BINARY_DIR
// Where the end-to-end tests leave their screenshots for a person to look at.
inline const QString kShots = QStringLiteral(QUELLRUN_BINARY_DIR "/tests/screenshots");
#endif

// What a shell command prints on its standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  return out;
}

}  // namespace quellrun::testing
