// SPDX-License-Identifier: GPL-3.0-or-later
// dx_draw_test.cpp -- the display component on the null presenter: option rules, mode choice,
// start-up/tear-down order, listeners, loss and restore, presentation geometry, errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/display/dx_draw.h"
#include "platform/null/null_presenter.h"

using namespace quellrun;
using O = TDXDrawOption;

namespace {

const TDXDrawOptions kGameOptions{O::doFullScreen,   O::doAllowReboot, O::doWaitVBlank,  O::doCenter,
                                  O::doDirectX7Mode, O::doHardware,    O::doSelectDriver};

// The names follow the enumerator order of TDXDrawNotifyType, because the kind's integer value is
// the index, so the array must change whenever the enumeration does.
const char* KindName(TDXDrawNotifyType k) {
  static const char* names[] = {"DisplayGone",     "DisplayStarting", "DisplayStarted",   "SurfaceStarted",
                                "DisplayStopping", "SurfaceStopping", "SurfacesRestored", "SurfaceResized"};
  return names[static_cast<int>(k)];
}

// The game window's display: 1280 x 1024 x 16, full screen, fixed bit count and ratio.
struct DisplayFixture : ::testing::Test {
  TFormComponent form{1};
  // The null presenter's public fields set up the offered modes and the failures to simulate, and
  // afterwards hold what was requested and shown, for the tests to check.
  TTestDXDrawPresenter presenter;
  std::vector<std::string> log;  // outlives the display, which reports to it when destroyed
  // Held by pointer so a test can destroy the display with reset() while the log is still alive
  // and record its last notification.
  std::unique_ptr<TDXDraw> dx;

  DisplayFixture() {
    dx = std::make_unique<TDXDraw>(&form, &presenter);
    dx->SetOptions(kGameOptions);
    dx->Display().SetWidth(1280);
    dx->Display().SetHeight(1024);
    dx->Display().SetBitCount(16);
    dx->AutoSize = true;
    // With AutoSize on, these bounds also set the back surface size to 1280 x 1024.
    dx->SetBounds(TRect{0, 0, 1280, 1024});
  }

  // Makes a listener that logs "who:Kind", so the order of calls across several listeners can be
  // compared as one list of strings.
  TDXDrawNotifyEvent Recorder(const std::string& who) {
    return [this, who](TCustomDXDraw&, TDXDrawNotifyType k) { log.push_back(who + ":" + KindName(k)); };
  }
  void HookEvents() {
    dx->OnInitializing = [this] { log.push_back("OnInitializing"); };
    dx->OnInitialize = [this] { log.push_back("OnInitialize"); };
    dx->OnInitializeSurface = [this] { log.push_back("OnInitializeSurface"); };
    dx->OnRestoreSurface = [this] { log.push_back("OnRestoreSurface"); };
    dx->OnFinalizeSurface = [this] { log.push_back("OnFinalizeSurface"); };
    dx->OnFinalize = [this] { log.push_back("OnFinalize"); };
  }
  // Returns the message of any std::exception thrown by StartDisplay, or "no error" if the start
  // succeeded.
  std::string StartError() {
    try {
      dx->StartDisplay();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }
};

using Strings = std::vector<std::string>;

}  // namespace

// Without do3D, doDirectX7Mode, doHardware and doSelectDriver are dropped, and doFlip is dropped
// when doSystemMemory is set. With do3D and doDirectX7Mode, doRetainedMode and doHardware are
// dropped, but doRetainedMode stays when doDirectX7Mode is absent.
TEST(DXDrawOptions, EffectiveOptionRules) {
  EXPECT_EQ(ComputeEffectiveOptions(kGameOptions),
            (TDXDrawOptions{O::doFullScreen, O::doAllowReboot, O::doWaitVBlank, O::doCenter}));
  EXPECT_EQ(ComputeEffectiveOptions(DefaultDXDrawOptions), (TDXDrawOptions{O::doWaitVBlank, O::doCenter}));
  EXPECT_EQ(ComputeEffectiveOptions({O::doFullScreen, O::doFlip, O::doSystemMemory}),
            (TDXDrawOptions{O::doFullScreen, O::doSystemMemory}));
  EXPECT_EQ(ComputeEffectiveOptions({O::do3D, O::doDirectX7Mode, O::doRetainedMode, O::doHardware, O::doZBuffer}),
            (TDXDrawOptions{O::do3D, O::doDirectX7Mode, O::doZBuffer}));
  EXPECT_EQ(ComputeEffectiveOptions({O::do3D, O::doRetainedMode}), (TDXDrawOptions{O::do3D, O::doRetainedMode}));
}

// A rejected bit count throws and leaves the old value of 8, and a negative width is clamped to 0
// while the height keeps 480.
TEST(DXDrawOptions, DisplayBitCountAndSizes) {
  TDXDraw dx;
  try {
    dx.Display().SetBitCount(15);
    FAIL() << "no error";
  } catch (const EDirectDrawError& e) {
    EXPECT_STREQ(e.what(), "It should be either of 8 or 16 or 24 or 32");
  }
  EXPECT_EQ(dx.Display().BitCount(), 8);
  dx.Display().SetWidth(-5);
  EXPECT_EQ(dx.Display().Width(), 0);
  EXPECT_EQ(dx.Display().Height(), 480);
}

// Only the 16-bit modes qualify while the bit count is fixed. Of those, 1600 x 1280 and 2560 x
// 2048 share the 5:4 ratio of 1280 x 1024, and the smaller one is taken. The display's width then
// follows the chosen mode, and 16 bits gives the 565 format.
TEST_F(DisplayFixture, ModeChoicePrefersTheSameRatio) {
  presenter.Modes = {{1280, 1024, 32}, {1600, 1280, 16}, {1920, 1080, 16}, {2560, 2048, 16}};
  dx->StartDisplay();
  EXPECT_EQ(presenter.CurrentMode, (TDisplayMode{1600, 1280, 16}));
  EXPECT_EQ(dx->Display().Width(), 1600);
  EXPECT_EQ(presenter.ModeRequests.front(), (TDisplayMode{1280, 1024, 16}));  // the exact mode first
  EXPECT_EQ(dx->DDraw()->PixelFormat(), PixelFormat565);
  EXPECT_EQ(presenter.Level, (TCooperativeLevel{true, false, true}));
}

// Of the 16-bit modes that cover 1280 x 1024, the narrower 1366 x 1100 wins over 1400 x 1050, even
// though the latter's area is smaller.
TEST_F(DisplayFixture, ModeChoiceWithoutRatioAndWithLooserBitCount) {
  presenter.Modes = {{1920, 1080, 16}, {1366, 1100, 16}, {1400, 1050, 16}};
  dx->StartDisplay();  // no 5:4 mode: the smallest of at least 1280 x 1024 at 16 bits
  EXPECT_EQ(presenter.CurrentMode, (TDisplayMode{1366, 1100, 16}));
  dx->StopDisplay();

  presenter.Modes = {{1280, 1024, 32}, {1280, 1024, 24}, {2000, 2000, 16}};
  dx->Display().SetWidth(1280);
  dx->Display().SetHeight(1024);
  dx->Display().SetBitCount(16);
  dx->Display().FixedBitCount = false;
  dx->StartDisplay();  // both above 8 bits: any bit count; the smaller size wins
  EXPECT_EQ(presenter.CurrentMode->Width, 1280);
  dx->StopDisplay();

  presenter.Modes = {{1280, 1024, 32}, {1280, 1024, 8}, {1280, 1024, 16}, {1600, 1280, 8}};
  // This erase removes 1280 x 1024 x 16, leaving that size at 32 and 8 bits only.
  presenter.Modes.erase(presenter.Modes.begin() + 2);
  presenter.Modes.push_back({2560, 2048, 16});
  dx->Display().SetBitCount(8);
  dx->Display().SetWidth(1000);
  dx->Display().SetHeight(800);
  // With FixedBitCount still off, 1000 x 800 at 8 bits has no 5:4 mode; 1600 x 1280 x 8 is the
  // exception in the list and is not taken.
  dx->StartDisplay();  // chosen 1280 x 1024 x 32; the size is offered at 8 bits, so 8 is used
  EXPECT_EQ(presenter.CurrentMode, (TDisplayMode{1280, 1024, 8}));
}

// None of these fits: 1024 x 768 is too small, and the other two have the wrong bit count while it
// is fixed. The message names the requested mode, and every start-up object is released again.
TEST_F(DisplayFixture, NoModeLeavesTheDisplayStopped) {
  presenter.Modes = {{1024, 768, 16}, {1280, 1024, 32}, {1920, 1200, 8}};
  EXPECT_EQ(StartError(), "Display mode cannot be changed (1280x1024 16bit)");
  EXPECT_FALSE(dx->Started());
  EXPECT_FALSE(dx->Initialized());
  EXPECT_EQ(dx->DDraw(), nullptr);
  EXPECT_EQ(dx->BackSurface(), nullptr);
}

// Registering while stopped reports only the surface size. Start-up interleaves the handlers with
// the listener calls, stopping reverses them, and destruction sends DisplayGone.
TEST_F(DisplayFixture, StartAndStopOrder) {
  HookEvents();
  dx->RegisterNotifyEvent(this, Recorder("L"));
  EXPECT_EQ(log, Strings{"L:SurfaceResized"});
  log.clear();
  dx->StartDisplay();
  EXPECT_EQ(log, (Strings{"OnInitializing", "L:DisplayStarting", "L:SurfaceResized", "L:DisplayStarted",
                          "OnInitialize", "L:SurfaceStarted", "OnInitializeSurface", "L:SurfacesRestored",
                          "OnRestoreSurface"}));
  EXPECT_TRUE(dx->Initialized());
  EXPECT_EQ(dx->BackSurface()->Width(), 1280);
  EXPECT_EQ(dx->BackSurface()->ReadPixel(5, 5), 0u);
  EXPECT_EQ(dx->EffectiveOptions(), (TDXDrawOptions{O::doFullScreen, O::doAllowReboot, O::doWaitVBlank, O::doCenter}));
  log.clear();
  dx->StopDisplay();
  EXPECT_EQ(log, (Strings{"OnFinalizeSurface", "L:SurfaceStopping", "OnFinalize", "L:DisplayStopping"}));
  EXPECT_FALSE(presenter.CurrentMode.has_value());
  log.clear();
  dx->StopDisplay();  // not started: nothing
  EXPECT_TRUE(log.empty());
  dx.reset();
  EXPECT_EQ(log, Strings{"L:DisplayGone"});
}

// The registration key is the pointer passed in, so &log, this and &third are three distinct
// listeners.
TEST_F(DisplayFixture, ListenersAreToldLastRegisteredFirst) {
  dx->RegisterNotifyEvent(&log, Recorder("A"));
  dx->RegisterNotifyEvent(this, Recorder("B"));
  log.clear();
  dx->StartDisplay();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "B:DisplayStarting");
  EXPECT_EQ(log[1], "A:DisplayStarting");
  // Registration while running: told at once, in this order.
  log.clear();
  int third = 0;
  dx->RegisterNotifyEvent(&third, Recorder("C"));
  // The late listener is replayed the events it missed, each once, in the order start-up sends
  // them.
  EXPECT_EQ(log, (Strings{"C:SurfaceResized", "C:DisplayStarted", "C:SurfaceStarted", "C:SurfacesRestored"}));
  // Registering again replaces: unregister calls first, then the new registration's calls.
  log.clear();
  dx->RegisterNotifyEvent(&third, Recorder("D"));
  EXPECT_EQ(log, (Strings{"C:SurfaceStopping", "C:DisplayStopping", "D:SurfaceResized", "D:DisplayStarted",
                          "D:SurfaceStarted", "D:SurfacesRestored"}));
  // The replaced registration keeps its key, so A, B and the third key make three.
  EXPECT_EQ(dx->NotifyEventCount(), 3);
  log.clear();
  dx->UnRegisterNotifyEvent(&third);
  EXPECT_EQ(log, (Strings{"D:SurfaceStopping", "D:DisplayStopping"}));
  log.clear();
  dx->UnRegisterNotifyEvent(&third);  // unknown: nothing
  EXPECT_TRUE(log.empty());
}

// Registering inside OnInitializeSurface replays the earlier events to the listener.
// SurfacesRestored must still arrive only once, from the restore step that follows.
TEST_F(DisplayFixture, ListenerRegisteredDuringStartUpIsNotAskedToReloadTwice) {
  int late = 0;
  dx->OnInitializeSurface = [&] { dx->RegisterNotifyEvent(&late, Recorder("Late")); };
  dx->StartDisplay();
  int restored = 0;
  for (const auto& l : log) restored += l == "Late:SurfacesRestored";
  EXPECT_EQ(restored, 1);  // from the start-up's own restore, not from the registration
}

// Each simulated failure is cleared before the next is set, so every check reaches a later step of
// start-up than the one before.
TEST_F(DisplayFixture, StartUpErrors) {
  {
    TDXDraw orphan(nullptr, &presenter);
    try {
      orphan.StartDisplay();
      FAIL();
    } catch (const EDXDrawError& e) {
      EXPECT_STREQ(e.what(), "Form not found");
    }
  }
  presenter.DeviceRefused = true;
  EXPECT_EQ(StartError(), "DirectDraw cannot be initialized");
  presenter.DeviceRefused = false;
  presenter.MissingLibrary = "DDraw.dll";
  EXPECT_EQ(StartError(), "DDraw.dll not loaded");
  presenter.MissingLibrary.clear();
  presenter.MissingInterfaces = true;
  // The interface check uses the stored options, so doDirectX7Mode selects the DirectX 7 message
  // even though ComputeEffectiveOptions drops it.
  EXPECT_EQ(StartError(), "Necessary since DirectX 7");  // doDirectX7Mode is stored, though not effective
  dx->SetOptions({O::doFullScreen});
  EXPECT_EQ(StartError(), "Necessary since DirectX 6");
  dx->SetOptions(kGameOptions);
  presenter.MissingInterfaces = false;
  presenter.PrimaryRefused = true;
  EXPECT_EQ(StartError(), "Primary Surface cannot be made");
  EXPECT_FALSE(dx->Started());
  presenter.PrimaryRefused = false;
  // With no video memory and system memory exhausted, the back surface has nowhere to go.
  presenter.VideoMemoryBytes = 0;
  presenter.SystemMemoryExhausted = true;
  EXPECT_EQ(StartError(), "Surface cannot be made");
  EXPECT_FALSE(dx->Started());
  EXPECT_EQ(dx->DDraw(), nullptr);
}

// 1024 bytes cannot hold a 1280 x 1024 back surface, so it is placed in system memory and
// doSystemMemory joins the effective options until the next stop.
TEST_F(DisplayFixture, BackSurfaceOutsideVideoMemoryAddsSystemMemory) {
  presenter.VideoMemoryBytes = 1024;
  dx->StartDisplay();
  EXPECT_TRUE(dx->BackSurface()->SystemMemory());
  EXPECT_TRUE(dx->EffectiveOptions().Has(O::doSystemMemory));
  dx->StopDisplay();
  EXPECT_FALSE(dx->EffectiveOptions().Has(O::doSystemMemory));  // recomputed at stop
}

// With AutoSize off, new bounds no longer resize the 1024 x 768 surface.
TEST_F(DisplayFixture, PresentationGeometry) {
  dx->AutoSize = false;
  dx->SetSize(1024, 768);
  dx->SetBounds(TRect{0, 0, 1280, 1024});
  dx->StartDisplay();
  ASSERT_EQ(dx->SurfaceWidth(), 1024);
  dx->BackSurface()->FillSolid(0x1234);
  dx->PresentFrame();
  // Centring in 1280 x 1024: (1280 - 1024) / 2 = 128 and (1024 - 768) / 2 = 128, giving 128..1152
  // by 128..896.
  EXPECT_EQ(presenter.LastDest, (TRect{128, 128, 1152, 896}));
  EXPECT_EQ(presenter.LastSurface, dx->BackSurface());
  EXPECT_EQ(presenter.VBlankWaits, 1);
  dx->Paint();  // repaint: no wait for the vertical blank
  EXPECT_EQ(presenter.Presents, 2);
  EXPECT_EQ(presenter.VBlankWaits, 1);
  // While running only doWaitVBlank, doStretch and doCenter change.
  dx->SetOptions({O::doStretch, O::doSystemMemory});
  EXPECT_EQ(dx->EffectiveOptions(), (TDXDrawOptions{O::doFullScreen, O::doAllowReboot, O::doStretch}));
  dx->PresentFrame();
  // doStretch fills the whole bounds.
  EXPECT_EQ(presenter.LastDest, (TRect{0, 0, 1280, 1024}));
  EXPECT_EQ(presenter.VBlankWaits, 1);
  dx->SetOptions({});
  dx->SetBounds(TRect{10, 20, 1290, 1044});
  dx->PresentFrame();
  // With neither doCenter nor doStretch, the surface sits at the bounds' origin at its own size:
  // 10 + 1024 = 1034 and 20 + 768 = 788.
  EXPECT_EQ(presenter.LastDest, (TRect{10, 20, 1034, 788}));
  // An odd difference is halved toward zero; a larger surface goes up and left.
  dx->SetOptions({O::doCenter});
  dx->SetBounds(TRect{0, 0, 1021, 765});
  dx->PresentFrame();
  // (1021 - 1024) / 2 and (765 - 768) / 2 both truncate to -1.
  EXPECT_EQ(presenter.LastDest, (TRect{-1, -1, 1023, 767}));
}

TEST_F(DisplayFixture, SurfaceSizeSurvivesStopAndFollowsTheControl) {
  dx->StartDisplay();
  dx->RegisterNotifyEvent(this, Recorder("L"));
  log.clear();
  dx->SetBounds(TRect{0, 0, 800, 600});
  // While running, new bounds recreate the back surface: listeners see it stop, start again, then
  // the resize.
  EXPECT_EQ(log, (Strings{"L:SurfaceStopping", "L:SurfaceStarted", "L:SurfaceResized"}));
  EXPECT_EQ(dx->BackSurface()->Width(), 800);
  log.clear();
  dx->SetBounds(TRect{0, 0, 800, 600});  // same size: ignored
  EXPECT_TRUE(log.empty());
  dx->StopDisplay();
  EXPECT_EQ(dx->SurfaceWidth(), 800);
  EXPECT_EQ(dx->SurfaceHeight(), 600);
  log.clear();
  dx->SetSize(640, 480);  // stopped: only remembered
  EXPECT_EQ(log, Strings{"L:SurfaceResized"});
  EXPECT_EQ(dx->SurfaceWidth(), 640);
}

// CanDrawNow is false until start-up. Once started, it tries to restore lost surfaces and reports
// false while the restore fails.
TEST_F(DisplayFixture, CanDrawNowRestoresLostSurfaces) {
  HookEvents();
  EXPECT_FALSE(dx->CanDrawNow());
  dx->StartDisplay();
  EXPECT_TRUE(dx->CanDrawNow());
  dx->RegisterNotifyEvent(this, Recorder("L"));
  dx->BackSurface()->FillSolid(0x5555);
  presenter.Device->LoseSurfaces();
  presenter.Device->SetRestoreRefused(true);
  log.clear();
  EXPECT_FALSE(dx->CanDrawNow());
  // A failed restore notifies no one.
  EXPECT_TRUE(log.empty());
  const int presents = presenter.Presents;
  dx->PresentFrame();
  EXPECT_EQ(presenter.Presents, presents);  // nothing shown while lost
  presenter.Device->SetRestoreRefused(false);
  EXPECT_TRUE(dx->CanDrawNow());
  EXPECT_EQ(log, (Strings{"L:SurfacesRestored", "OnRestoreSurface"}));
  // After the restore, listeners hear first, then OnRestoreSurface, and the back surface has been
  // cleared rather than keeping its earlier fill.
  EXPECT_EQ(dx->BackSurface()->ReadPixel(3, 3), 0u);  // cleared
}

// Loaded alone does not start the display. Only the first WindowShown does, and only while
// AutoInitialize is on.
TEST_F(DisplayFixture, StartsOnceWhenTheWindowIsFirstShown) {
  dx->Loaded();
  EXPECT_FALSE(dx->Started());
  dx->WindowShown();
  EXPECT_TRUE(dx->Initialized());
  dx->StopDisplay();
  dx->WindowShown();
  EXPECT_FALSE(dx->Started());
  TDXDraw manual(&form, &presenter);
  manual.AutoInitialize = false;
  manual.WindowShown();
  EXPECT_FALSE(manual.Started());
}

// Windowed options leave the mode alone, use the default cooperative level and give the back
// surface the desktop's pixel format.
TEST_F(DisplayFixture, WindowedModeUsesTheDesktopFormat) {
  dx->SetOptions(DefaultDXDrawOptions);
  presenter.DesktopFormat = PixelFormat888;
  dx->StartDisplay();
  EXPECT_FALSE(presenter.CurrentMode.has_value());
  EXPECT_EQ(presenter.Level, TCooperativeLevel{});
  EXPECT_EQ(dx->BackSurface()->PixelFormat(), PixelFormat888);
}

// A surface created on the device outside the display is emptied and detached from the device when
// the display stops.
TEST_F(DisplayFixture, TearDownFreesSurfacesLeftOnTheDevice) {
  dx->StartDisplay();
  auto stray = std::make_unique<TDirectDrawSurface>(dx->DDraw());
  stray->CreateSized(10, 10);
  dx->StopDisplay();
  EXPECT_TRUE(stray->IsEmpty());
  EXPECT_EQ(stray->DDraw(), nullptr);
}
