// SPDX-License-Identifier: GPL-3.0-or-later
// sound_sdl_device_test.cpp -- the SDL2 audio output for real: through SDL's disk driver an
// explosion lands in the output file after silence; a driver that does not exist fails quietly;
// an output whose writes fail is noticed as lost.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/game_sound.h"
#include "platform/sdl/sdl_sound_device.h"
#include "sound_signal.h"

using namespace quellrun;
using namespace quellrun::sound_test;

namespace {

// Polls `done` every few milliseconds for up to ten seconds; answers its last result.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

std::vector<float> ReadFloats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

struct SdlSoundFixture : ::testing::Test {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("quellrun_sound_" + std::to_string(getpid()) + ".raw");
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

}  // namespace

// The disk driver writes what the output plays: a stretch of silence, then, from a buffer's
// start no earlier than the clock read when the event was posted, exactly the explosion's first
// take at the default volume, on both channels.
TEST_F(SdlSoundFixture, DiskDriverRecordsAnExplosionAfterSilence) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  TSdlSoundDevice device;
  std::uint64_t posted_at = 0;
  TSoundFormat format;
  {
    TGameSound sound(device);
    ASSERT_TRUE(WaitFor([&] {
      sound.Poll();
      return sound.State() == TGameSound::TState::Open;
    })) << device.LastError();
    EXPECT_EQ(device.DriverName(), "disk");
    EXPECT_EQ(device.SampleFormat(), AUDIO_F32SYS);
    format = *sound.Format();
    const TSoundMixer& mixer = *sound.Mixer();
    ASSERT_TRUE(WaitFor([&] { return mixer.Clock() >= static_cast<std::uint64_t>(format.SampleRate / 5); }));
    posted_at = mixer.Clock();
    sound.Explosion(0, 0, true);
    ASSERT_TRUE(WaitFor([&] { return mixer.Clock() >= posted_at + format.SampleRate / 2; }));
  }
  EXPECT_FALSE(device.Lost());

  const std::vector<float> out = ReadFloats(file);
  const std::vector<float> clip = SynthesiseClip(TSoundId::Explosion, 0, format.SampleRate);
  std::size_t clip_onset = 0;
  while (clip_onset < clip.size() && clip[clip_onset] == 0.0f) ++clip_onset;
  const std::size_t start = FirstSound(out) - clip_onset;
  ASSERT_GE(start, posted_at);
  ASSERT_GE(out.size() / 2, start + format.SampleRate / 4);
  EXPECT_EQ(start % format.BufferFrames, 0u);
  const float gain = VolumeGain(kDefaultSoundVolume);
  double worst = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(format.SampleRate / 4); ++i)
    for (int channel = 0; channel < 2; ++channel)
      worst = std::max(worst, static_cast<double>(std::fabs(out[2 * (start + i) + channel] - clip[i] * gain)));
  EXPECT_LT(worst, 1e-5);

}

// A driver that does not exist: the output does not open and says why; the game's sound stays
// closed and silent, and its events and polls do nothing harmful.
TEST_F(SdlSoundFixture, MissingDriverFailsQuietly) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  TSdlSoundDevice device;
  EXPECT_FALSE(device.Open(TSoundFormat{}, [](float*, int) {}).has_value());
  EXPECT_FALSE(device.LastError().empty());
  EXPECT_FALSE(device.Lost());

  TGameSound sound(device);
  ASSERT_TRUE(WaitFor([&] {
    sound.Poll();
    return sound.State() == TGameSound::TState::Closed;
  }));
  sound.Driving(true, 1);
  sound.Explosion(100, 100, false);
  sound.Countdown(3);
  sound.Go();
  sound.Poll();
  EXPECT_NE(sound.State(), TGameSound::TState::Open);
  EXPECT_EQ(sound.Mixer(), nullptr);
}

// An output that cannot write (the disk driver on a full device) is lost: Poll notices and
// closes it, and the game goes on silently.
TEST_F(SdlSoundFixture, FailingOutputIsNoticedAsLost) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
  TSdlSoundDevice device;
  TGameSoundOptions options;
  options.OpenInBackground = false;
  options.RetryAfter = std::chrono::hours(1);
  TGameSound sound(device, options);
  sound.Poll();
  ASSERT_EQ(sound.State(), TGameSound::TState::Open) << device.LastError();
  sound.Driving(true, 0);
  ASSERT_TRUE(WaitFor([&] {
    sound.Poll();
    return sound.State() == TGameSound::TState::Closed;
  }));
  EXPECT_FALSE(device.Lost());  // closed
  sound.Explosion(0, 0, true);
  sound.MatchWon();
  sound.Poll();
  EXPECT_EQ(sound.State(), TGameSound::TState::Closed);
}
