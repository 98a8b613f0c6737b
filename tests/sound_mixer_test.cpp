// SPDX-License-Identifier: GPL-3.0-or-later
// sound_mixer_test.cpp -- the mixer: sounds at their frames on its clock, pan, engine turns,
// master volume and mute, and its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/sound/sound_mixer.h"
#include "sound_signal.h"

using namespace quellrun;
using namespace quellrun::sound_test;

namespace {

constexpr int kRate = 48000;

std::shared_ptr<const TSoundBank> Bank() {
  static const auto bank = std::make_shared<const TSoundBank>(SynthesiseSounds(kRate));
  return bank;
}

// The gains of a pan written out independently of the mixer: constant power, unity at the centre.
double LeftGain(double pan) { return std::sqrt(2.0) * std::cos((pan + 1.0) * M_PI / 4.0); }
double RightGain(double pan) { return std::sqrt(2.0) * std::sin((pan + 1.0) * M_PI / 4.0); }

// Adds `clip` at `gain` and `pan` to interleaved `out` from frame `at`.
void AddClip(std::vector<double>& out, const std::vector<float>& clip, std::size_t at, double gain, double pan) {
  for (std::size_t i = 0; i < clip.size() && at + i < out.size() / 2; ++i) {
    out[2 * (at + i)] += clip[i] * gain * LeftGain(pan);
    out[2 * (at + i) + 1] += clip[i] * gain * RightGain(pan);
  }
}

double LargestDifference(const std::vector<float>& a, const std::vector<double>& b) {
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

}  // namespace

// A scripted stretch of a shared arena's start: the engine hums, turns right, a vehicle
// explodes off to the left, the countdown beeps and goes. The output is exactly the engine
// (rendered alone with the same turn) plus every clip laid at its own frame with its gain and
// pan, so each sound is where it was stamped, however the stamps fall across buffers.
TEST(SoundMixer, ScriptedEventsSoundAtTheirFramesWithTheirPan) {
  const std::uint64_t turn = 20'000, blast = 30'011, beeps[] = {48'000, 96'000, 144'000}, go = 192'000;
  const int frames = 240'000;

  TSoundMixer engine_only(Bank());
  engine_only.SetEngine(true, 0, 0);
  engine_only.SetEngine(true, +1, turn);
  const std::vector<float> engine = RenderFrames(engine_only, frames);

  TSoundMixer mixer(Bank());
  mixer.SetEngine(true, 0, 0);
  mixer.SetEngine(true, +1, turn);
  mixer.Play(TSoundId::Explosion, 0.4f, -0.6f, blast);
  for (std::uint64_t beep : beeps) mixer.Play(TSoundId::Beep, 1.0f, 0.0f, beep);
  mixer.Play(TSoundId::Go, 1.0f, 0.0f, go);
  const std::vector<float> out = RenderFrames(mixer, frames);

  std::vector<double> expected(engine.begin(), engine.end());
  AddClip(expected, Bank()->Clip(TSoundId::Explosion, 0), blast, 0.4, -0.6);
  for (std::uint64_t beep : beeps) AddClip(expected, Bank()->Clip(TSoundId::Beep, 0), beep, 1.0, 0.0);
  AddClip(expected, Bank()->Clip(TSoundId::Go, 0), go, 1.0, 0.0);
  EXPECT_LT(LargestDifference(out, expected), 1e-5);
  EXPECT_EQ(mixer.Clock(), static_cast<std::uint64_t>(frames));

  // The explosion is heard more on the left, as its pan says.
  const TEnergy e = Energy(out, blast, blast + 4800);
  EXPECT_GT(e.Left, 3.0 * e.Right);
}

// An event without a stamp takes effect at the first frame of the next buffer rendered.
TEST(SoundMixer, UnstampedEventStartsWithTheNextBuffer) {
  TSoundMixer mixer(Bank());
  std::vector<float> out = RenderFrames(mixer, 700, 700);
  mixer.Play(TSoundId::Beep, 1.0f, 0.0f);
  const std::vector<float> next = RenderFrames(mixer, 512 * 30);
  out.insert(out.end(), next.begin(), next.end());

  std::vector<double> expected(out.size(), 0.0);
  AddClip(expected, Bank()->Clip(TSoundId::Beep, 0), 700, 1.0, 0.0);
  EXPECT_LT(LargestDifference(out, expected), 1e-6);
}

// Left and right energy follow the constant-power pan law, and the total stays the same.
TEST(SoundMixer, PanSetsLeftAndRightEnergy) {
  const std::vector<float>& clip = Bank()->Clip(TSoundId::Go, 0);
  double clip_energy = 0.0;
  for (float s : clip) clip_energy += double(s) * s;
  for (double pan : {-1.0, -0.5, 0.0, 0.3, 1.0}) {
    TSoundMixer mixer(Bank());
    mixer.Play(TSoundId::Go, 1.0f, static_cast<float>(pan), 0);
    const std::vector<float> out = RenderFrames(mixer, static_cast<int>(clip.size()));
    const TEnergy e = Energy(out, 0, clip.size());
    EXPECT_NEAR(e.Left / clip_energy, LeftGain(pan) * LeftGain(pan), 1e-3) << pan;
    EXPECT_NEAR(e.Right / clip_energy, RightGain(pan) * RightGain(pan), 1e-3) << pan;
    EXPECT_NEAR(e.Total() / clip_energy, 2.0, 1e-3) << pan;
  }
}

// Master gain scales the output; gain 0 or mute is silence from the start, whatever plays.
TEST(SoundMixer, MasterGainAndMute) {
  struct Case {
    float master;
    bool muted;
    double energy_ratio;
  };
  TSoundMixer loud(Bank());
  loud.SetEngine(true, 1, 0);
  loud.Play(TSoundId::Explosion, 1.0f, 0.5f, 100);
  const double full = Energy(RenderFrames(loud, kRate), 0, kRate).Total();
  ASSERT_GT(full, 0.0);
  for (const Case& c : {Case{0.5f, false, 0.25}, Case{0.0f, false, 0.0}, Case{1.0f, true, 0.0}, Case{0.5f, true, 0.0}}) {
    TSoundMixer mixer(Bank(), c.master, c.muted);
    mixer.SetEngine(true, 1, 0);
    mixer.Play(TSoundId::Explosion, 1.0f, 0.5f, 100);
    const std::vector<float> out = RenderFrames(mixer, kRate);
    EXPECT_NEAR(Energy(out, 0, kRate).Total() / full, c.energy_ratio, 1e-6) << c.master << " " << c.muted;
    if (c.energy_ratio == 0.0) {
      EXPECT_EQ(FirstSound(out), static_cast<std::size_t>(kRate));
    }
  }
}

// Muting or a volume of 0 while sounds play fades within the glide, then is exactly silent;
// what came before is untouched. Unmuting brings the sound back.
TEST(SoundMixer, MutingMidSoundGlidesToSilence) {
  const std::uint64_t at = 10'007;
  const auto glide = static_cast<std::uint64_t>(TSoundMixer::kMasterGlide * kRate);
  TSoundMixer reference(Bank());
  reference.SetEngine(true, 0, 0);
  reference.Play(TSoundId::Explosion, 1.0f, 0.0f, 0);
  const std::vector<float> before = RenderFrames(reference, 3 * kRate);

  struct Case {
    float gain;
    bool muted;
  };
  for (const Case& c : {Case{1.0f, true}, Case{0.0f, false}}) {
    TSoundMixer mixer(Bank());
    mixer.SetEngine(true, 0, 0);
    mixer.Play(TSoundId::Explosion, 1.0f, 0.0f, 0);
    mixer.SetMaster(c.gain, c.muted, at);
    mixer.SetMaster(1.0f, false, 2 * kRate);
    const std::vector<float> out = RenderFrames(mixer, 3 * kRate);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2 * at, before.begin())) << c.muted;
    EXPECT_EQ(FirstSound(out, at + glide), static_cast<std::size_t>(2 * kRate)) << c.muted;
    EXPECT_GT(Energy(out, 2 * kRate + glide, 3 * kRate).Total(), 0.0) << c.muted;
  }
}

// The engine hum changes at the frame of the turn, not before, and turning either way makes it
// brighter (higher and more open); stopping fades it to exact silence.
TEST(SoundMixer, EngineTurnsAtItsFrameAndStops) {
  const std::uint64_t turn = 24'017, stop = 72'000;
  TSoundMixer straight(Bank());
  straight.SetEngine(true, 0, 0);
  const std::vector<float> plain = RenderFrames(straight, 2 * kRate);

  for (int direction : {-1, +1}) {
    TSoundMixer mixer(Bank());
    mixer.SetEngine(true, 0, 0);
    mixer.SetEngine(true, direction, turn);
    mixer.SetEngine(false, 0, stop);
    const std::vector<float> out = RenderFrames(mixer, 2 * kRate);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2 * turn, plain.begin())) << direction;
    EXPECT_FALSE(std::equal(out.begin() + 2 * turn, out.begin() + 2 * (turn + 480), plain.begin() + 2 * turn))
        << direction;
    // A quarter second after the turn the glide is over.
    const std::size_t from = turn + kRate / 4, to = turn + kRate / 2;
    EXPECT_GT(Brightness(out, from, to), 1.5 * Brightness(plain, from, to)) << direction;
    EXPECT_GT(Energy(out, stop - 4800, stop).Total(), 0.0) << direction;
    EXPECT_EQ(FirstSound(out, stop + kRate / 4), static_cast<std::size_t>(2 * kRate)) << direction;
  }
}

// A burst of events beyond the queue's room is dropped and counted, never blocking; so are
// stamped events beyond the room for later ones. A pile-up of explosions beyond the voices
// steals the oldest, and the limiter keeps it within its limit.
TEST(SoundMixer, FloodsAreDroppedOrLimited) {
  TSoundMixer mixer(Bank());
  int accepted = 0;
  for (std::size_t i = 0; i < TSoundMixer::kQueueSize + 44; ++i)
    accepted += mixer.Play(TSoundId::Explosion, 1.0f, (i % 3) - 1.0f, 0) ? 1 : 0;
  EXPECT_EQ(accepted, static_cast<int>(TSoundMixer::kQueueSize));
  EXPECT_EQ(mixer.Dropped(), 44u);
  const std::vector<float> out = RenderFrames(mixer, kRate);
  EXPECT_EQ(mixer.Dropped(), 44u);
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.8f * TSoundMixer::kLimit);
  EXPECT_LE(peak, TSoundMixer::kLimit);
  EXPECT_TRUE(mixer.Play(TSoundId::Beep, 1.0f, 0.0f));

  TSoundMixer later(Bank());
  for (int i = 0; i < TSoundMixer::kWaiting + 6; ++i) EXPECT_TRUE(later.Play(TSoundId::Beep, 1.0f, 0.0f, 1'000'000));
  RenderFrames(later, 512);
  EXPECT_EQ(later.Dropped(), 6u);
}
