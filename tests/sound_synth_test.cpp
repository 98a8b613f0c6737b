// SPDX-License-Identifier: GPL-3.0-or-later
// sound_synth_test.cpp -- the synthesised sounds: short, soft at the start, ending in silence,
// at modest levels, the same every time; the engine hum quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/sound/sound_synth.h"

using namespace quellrun;

namespace {

struct ClipCase {
  TSoundId id;
  const char* name;
  float level;
  double shortest, longest;  // seconds
};

const ClipCase kClips[] = {
    {TSoundId::Explosion, "explosion", sound_level::kExplosion, 0.5, 1.5},
    {TSoundId::Beep, "beep", sound_level::kBeep, 0.1, 0.4},
    {TSoundId::Go, "go", sound_level::kGo, 0.2, 1.0},
    {TSoundId::RoundEnd, "round end", sound_level::kRoundEnd, 0.2, 1.0},
    {TSoundId::MatchWon, "match won", sound_level::kMatchWon, 1.0, 3.0},
};

}  // namespace

// Every take of every sound, at two rates: its length, its peak at its level (none above half
// of full scale), a soft start (the first millisecond under a quarter of the peak), an end at
// exactly zero, no offset; and the same samples when made again.
TEST(SoundSynth, ClipsAreShortSoftAndClean) {
  for (int rate : {48000, 44100}) {
    const TSoundBank bank = SynthesiseSounds(rate);
    EXPECT_EQ(bank.SampleRate, rate);
    for (const ClipCase& c : kClips) {
      const int takes = bank.Takes(c.id);
      EXPECT_EQ(takes, c.id == TSoundId::Explosion ? kExplosionTakes : 1) << c.name;
      for (int take = 0; take < takes; ++take) {
        const std::vector<float>& clip = bank.Clip(c.id, take);
        const double seconds = static_cast<double>(clip.size()) / rate;
        EXPECT_GE(seconds, c.shortest) << c.name << " " << rate;
        EXPECT_LE(seconds, c.longest) << c.name << " " << rate;
        float peak = 0.0f, first_ms = 0.0f;
        double sum = 0.0;
        for (std::size_t i = 0; i < clip.size(); ++i) {
          peak = std::max(peak, std::fabs(clip[i]));
          if (i < static_cast<std::size_t>(rate / 1000)) first_ms = std::max(first_ms, std::fabs(clip[i]));
          sum += clip[i];
        }
        EXPECT_NEAR(peak, c.level, 1e-4) << c.name << " " << rate;
        EXPECT_LE(peak, 0.5f) << c.name;
        EXPECT_LT(first_ms, 0.25f * peak) << c.name << " " << rate;
        EXPECT_EQ(clip.back(), 0.0f) << c.name << " " << rate;
        EXPECT_LT(std::fabs(sum / clip.size()), 0.01 * peak) << c.name << " " << rate;
        EXPECT_EQ(clip, SynthesiseClip(c.id, take, rate)) << c.name << " " << rate;
      }
    }
  }
}

// The explosion's takes differ, so a pile-up is not one clip repeated.
TEST(SoundSynth, ExplosionTakesDiffer) {
  const TSoundBank bank = SynthesiseSounds(48000);
  for (int a = 0; a < kExplosionTakes; ++a)
    for (int b = a + 1; b < kExplosionTakes; ++b)
      EXPECT_NE(bank.Clip(TSoundId::Explosion, a), bank.Clip(TSoundId::Explosion, b)) << a << " " << b;
}

// The engine hum is silent until driving, then quiet (peak well under a tenth of full scale)
// but there, at every rate.
TEST(SoundSynth, EngineHumIsQuiet) {
  for (int rate : {48000, 22050}) {
    const TSoundBank bank = SynthesiseSounds(rate);
    TEngineSynth engine(bank);
    std::vector<float> out(2 * static_cast<std::size_t>(rate), 0.0f);
    EXPECT_TRUE(engine.Silent());
    engine.Mix(out.data(), rate);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    for (int turn : {0, 1}) {
      engine.Set(true, turn);
      EXPECT_FALSE(engine.Silent());
      std::fill(out.begin(), out.end(), 0.0f);
      engine.Mix(out.data(), rate);
      float peak = 0.0f;
      double energy = 0.0;
      for (std::size_t i = out.size() / 2; i < out.size(); ++i) {
        peak = std::max(peak, std::fabs(out[i]));
        energy += double(out[i]) * out[i];
      }
      EXPECT_LT(peak, 0.1f) << rate << " " << turn;
      EXPECT_GT(std::sqrt(energy / (out.size() / 2)), 0.01) << rate << " " << turn;
    }
  }
}
