// SPDX-License-Identifier: GPL-3.0-or-later
// test_environment.cpp -- linked into every test program: windows go to Qt's offscreen
// platform and sound to SDL's dummy output (never the machine's screen or speakers) unless
// the caller chose otherwise. Set here, before main, it holds however the program is run:
// by ctest, from a shell, or under a debugger.
#include <cstdlib>

namespace {

const bool kTestEnvironment = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

}  // namespace
