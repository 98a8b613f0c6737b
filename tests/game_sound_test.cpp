// SPDX-License-Identifier: GPL-3.0-or-later
// game_sound_test.cpp -- TGameSound on the hand-pulled test output: the choice, events heard
// from the next buffer, explosions placed by where they happen, opening off the game's thread,
// and an output that fails or disappears leaving the game silent and unharmed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/sound/game_sound.h"
#include "platform/null/null_sound_device.h"
#include "sound_signal.h"

using namespace quellrun;
using namespace quellrun::sound_test;

namespace {

constexpr int kBuffer = 512;

TGameSoundOptions Foreground() {
  TGameSoundOptions options;
  options.OpenInBackground = false;
  options.RetryAfter = std::chrono::milliseconds(0);
  return options;
}

struct GameSoundFixture : ::testing::Test {
  TTestSoundDevice device;
  TGameSound sound{device, Foreground()};

  // Pulls `buffers` buffers, as the output would ask for them, into one stretch.
  std::vector<float> Pull(int buffers) {
    std::vector<float> out;
    for (int b = 0; b < buffers; ++b) {
      const std::vector<float> one = device.Pull(kBuffer);
      out.insert(out.end(), one.begin(), one.end());
    }
    return out;
  }
  bool Silent(const std::vector<float>& out) { return FirstSound(out) == out.size() / 2; }
};

}  // namespace

// Nothing opens before the first Poll; then the output opens with 48 kHz and 512-frame buffers
// wanted, starts, and the mixer's clock counts exactly the frames pulled.
TEST_F(GameSoundFixture, OpensOnFirstPollAndCountsFrames) {
  EXPECT_TRUE(sound.Enabled());
  EXPECT_EQ(sound.Volume(), kDefaultSoundVolume);
  EXPECT_EQ(device.Attempts(), 0);
  EXPECT_EQ(sound.State(), TGameSound::TState::Closed);
  sound.Poll();
  ASSERT_EQ(sound.State(), TGameSound::TState::Open);
  EXPECT_TRUE(device.Started());
  EXPECT_EQ(device.LastWanted()->SampleRate, 48000);
  EXPECT_EQ(device.LastWanted()->BufferFrames, 512);
  Pull(7);
  EXPECT_EQ(sound.Mixer()->Clock(), 7u * kBuffer);
  sound.Poll();
  EXPECT_EQ(device.Attempts(), 1);
}

// Each event is heard from the first frame of the next buffer pulled after it, centred; the
// buffers before it are silent.
TEST_F(GameSoundFixture, EachEventIsHeardFromTheNextBuffer) {
  struct Case {
    const char* name;
    void (*post)(TGameSound&);
  };
  const Case cases[] = {
      {"own explosion", [](TGameSound& s) { s.Explosion(500, 300, true); }},
      {"countdown 3", [](TGameSound& s) { s.Countdown(3); }},
      {"countdown 1", [](TGameSound& s) { s.Countdown(1); }},
      {"go", [](TGameSound& s) { s.Go(); }},
      {"round end", [](TGameSound& s) { s.RoundEnd(); }},
      {"match won", [](TGameSound& s) { s.MatchWon(); }},
  };
  sound.Poll();
  for (const Case& c : cases) {
    Pull(250);  // what came before dies away
    EXPECT_TRUE(Silent(Pull(2))) << c.name;
    c.post(sound);
    const std::vector<float> out = Pull(20);
    EXPECT_LT(FirstSound(out), 4u) << c.name;
    const TEnergy e = Energy(out, 0, out.size() / 2);
    EXPECT_GT(e.Total(), 1.0) << c.name;
    EXPECT_NEAR(e.Left, e.Right, 1e-6 * e.Total()) << c.name;
  }
  Pull(250);
  sound.Countdown(0);
  EXPECT_TRUE(Silent(Pull(20)));
}

// Sound off, or volume 0, is silence whatever happens; sound off from the start never opens the
// output, and turning it on opens it at once. The volume scales the output by its square.
TEST_F(GameSoundFixture, ChoiceSilencesOrScales) {
  sound.SetChoice(false, 70);
  sound.Poll();
  EXPECT_EQ(device.Attempts(), 0);
  sound.SetChoice(true, 100);
  EXPECT_EQ(sound.State(), TGameSound::TState::Open);

  // The explosion's three takes in turn, so every round of play sounds the same.
  auto play = [&](bool engine) {
    Pull(10);
    for (int take = 0; take < kExplosionTakes; ++take) sound.Explosion(0, 0, true);
    sound.Go();
    sound.Driving(engine, 1);
    const std::vector<float> out = Pull(300);
    sound.Driving(false, 0);
    Pull(100);
    return Energy(out, 0, out.size() / 2).Total();
  };
  const double full = play(false);
  ASSERT_GT(full, 0.0);
  struct Case {
    bool enabled;
    int volume;
    double ratio;
  };
  for (const Case& c : {Case{true, 50, 0.0625}, Case{false, 100, 0.0}, Case{true, 0, 0.0}, Case{true, -5, 0.0},
                        Case{true, 300, 1.0}}) {
    sound.SetChoice(c.enabled, c.volume);
    EXPECT_NEAR(play(false) / full, c.ratio, 1e-4) << c.enabled << " " << c.volume;
    if (c.ratio == 0.0) {
      EXPECT_EQ(play(true), 0.0) << c.enabled << " " << c.volume;
    }
  }
  EXPECT_EQ(sound.Volume(), 100);
}

// Another vehicle's explosion: quieter than one's own and quieter the farther it is, panned by
// its horizontal offset up to the widest pan at the view's side.
TEST(GameSoundPlace, ExplosionsArePlacedByOffset) {
  struct Case {
    double dx, dy;
    bool own;
    float gain, pan;
  };
  const float g = kOtherExplosionGain;
  for (const Case& c : {Case{900, -400, true, 1.0f, 0.0f}, Case{0, 0, false, g, 0.0f},
                        Case{320, 0, false, g / 2, kWidestPan / 2}, Case{-640, 0, false, g / 3, -kWidestPan},
                        Case{0, 640, false, g / 3, 0.0f}, Case{-2240, 0, false, g / 8, -kWidestPan},
                        Case{NAN, 0, false, 0.0f, 0.0f}, Case{0, INFINITY, false, 0.0f, 0.0f}}) {
    const TSoundPlace place = PlaceExplosion(c.dx, c.dy, c.own, 640.0);
    EXPECT_NEAR(place.Gain, c.gain, 1e-6) << c.dx << " " << c.dy;
    EXPECT_NEAR(place.Pan, c.pan, 1e-6) << c.dx << " " << c.dy;
  }
}

// Through the output: an explosion on the right is heard more on the right, one on the left
// more on the left, and a far one quieter than a near one.
TEST_F(GameSoundFixture, ExplosionsArePannedAndFadedInTheOutput) {
  sound.Poll();
  auto heard = [&](double dx, double dy) {
    Pull(200);
    sound.Explosion(dx, dy, false);
    const std::vector<float> out = Pull(130);
    return Energy(out, 0, out.size() / 2);
  };
  const TEnergy right = heard(400, 0), left = heard(-400, 0), far = heard(0, 3000), near = heard(0, 100);
  EXPECT_GT(right.Right, 4.0 * right.Left);
  EXPECT_GT(left.Left, 4.0 * left.Right);
  EXPECT_GT(near.Total(), 4.0 * far.Total());
  EXPECT_GT(far.Total(), 0.0);
}

// The engine hums while driving, also when driving began before the output opened; it stops
// (fading) when driving stops.
TEST_F(GameSoundFixture, EngineHumsWhileDriving) {
  sound.Driving(true, 0);
  sound.Poll();
  EXPECT_GT(Energy(Pull(20), 0, 20 * kBuffer).Total(), 0.0);
  sound.Driving(false, 0);
  Pull(30);
  EXPECT_TRUE(Silent(Pull(10)));
}

// An output that disappears: the game goes on silently, events do nothing harmful, Poll notices
// and closes it, and the sound comes back on the output opened anew, engine state and all. If
// the new opening fails too, the game stays silent until a later Poll succeeds.
TEST_F(GameSoundFixture, LostOutputIsClosedAndReplaced) {
  sound.Poll();
  sound.Driving(true, 1);
  ASSERT_GT(Energy(Pull(20), 0, 20 * kBuffer).Total(), 0.0);
  device.Disappear();
  device.SetRefuse(true);
  sound.Explosion(10, 10, false);
  sound.MatchWon();
  EXPECT_TRUE(Silent(Pull(20)));
  EXPECT_EQ(sound.State(), TGameSound::TState::Open);

  sound.Poll();
  EXPECT_EQ(device.Closes(), 1);
  EXPECT_EQ(sound.State(), TGameSound::TState::Closed);
  EXPECT_EQ(sound.Mixer(), nullptr);
  sound.Explosion(0, 0, true);
  sound.Driving(true, -1);
  sound.Countdown(2);
  EXPECT_TRUE(Silent(Pull(20)));

  device.SetRefuse(false);
  sound.Poll();
  EXPECT_EQ(device.Opens(), 2);
  ASSERT_EQ(sound.State(), TGameSound::TState::Open);
  EXPECT_GT(Energy(Pull(20), 0, 20 * kBuffer).Total(), 0.0);
}

// After a failed opening Poll waits before trying again (here an hour); turning sound on tries
// at once.
TEST(GameSoundRetry, FailedOpeningWaitsBeforeRetrying) {
  TTestSoundDevice device;
  device.SetRefuse(true);
  TGameSoundOptions options = Foreground();
  options.RetryAfter = std::chrono::hours(1);
  TGameSound sound(device, options);
  sound.Poll();
  sound.Poll();
  sound.Explosion(0, 0, true);
  EXPECT_EQ(device.Attempts(), 1);
  EXPECT_EQ(sound.State(), TGameSound::TState::Closed);
  device.SetRefuse(false);
  sound.SetChoice(true, 40);
  EXPECT_EQ(device.Attempts(), 2);
  EXPECT_EQ(sound.State(), TGameSound::TState::Open);
}

// The mixer renders at the rate the output gives, not the one wanted.
TEST(GameSoundRate, RendersAtTheRateGiven) {
  TTestSoundDevice device;
  device.SetOffer(TSoundFormat{44100, 1024});
  TGameSound sound(device, Foreground());
  sound.Poll();
  ASSERT_EQ(sound.State(), TGameSound::TState::Open);
  EXPECT_EQ(sound.Format()->SampleRate, 44100);
  EXPECT_EQ(sound.Format()->BufferFrames, 1024);
  EXPECT_EQ(sound.Mixer()->SampleRate(), 44100);
}

// Opening runs off the game's thread: while the output takes its time, Poll and the events
// return (the output is still held when they do), and the output is taken into use by a Poll
// after it opens.
TEST(GameSoundBackground, OpeningDoesNotHoldTheGame) {
  TTestSoundDevice device;
  device.Hold();
  {
    TGameSound sound(device);
    sound.Poll();
    EXPECT_EQ(sound.State(), TGameSound::TState::Opening);
    sound.Driving(true, 1);
    sound.Explosion(0, 0, true);
    sound.Poll();
    EXPECT_EQ(sound.State(), TGameSound::TState::Opening);
    device.Release();
    for (int i = 0; i < 10'000 && sound.State() != TGameSound::TState::Open; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sound.Poll();
    }
    ASSERT_EQ(sound.State(), TGameSound::TState::Open);
    EXPECT_FALSE(device.GaveUpWaiting());
    EXPECT_GT(Energy(device.Pull(20 * kBuffer), 0, 20 * kBuffer).Total(), 0.0);
  }
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.Closes(), 1);
}

// Destroying the sound while an opening is under way waits for it, then closes the output.
TEST(GameSoundBackground, DestroyingWaitsForAnOpeningAndCloses) {
  TTestSoundDevice device;
  device.Hold();
  std::thread releaser;
  {
    TGameSound sound(device);
    sound.Poll();
    EXPECT_EQ(sound.State(), TGameSound::TState::Opening);
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      device.Release();
    });
  }
  releaser.join();
  EXPECT_FALSE(device.GaveUpWaiting());
  EXPECT_EQ(device.Opens(), 1);
  EXPECT_FALSE(device.IsOpen());
}
