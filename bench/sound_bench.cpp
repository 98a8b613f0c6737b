// SPDX-License-Identifier: GPL-3.0-or-later
// sound_bench.cpp -- what the sound costs: mixing one second of audio (engine hum and a number
// of explosions sounding at once), making the sounds when an output opens, posting an event
// from the game's thread, and the delay from an event to the output buffer that carries it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/game_sound.h"
#include "engine/sound/sound_mixer.h"
#include "platform/null/null_sound_device.h"
#include "platform/sdl/sdl_sound_device.h"

using namespace quellrun;

namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 512;

std::shared_ptr<const TSoundBank> Bank() {
  static const auto bank = std::make_shared<const TSoundBank>(SynthesiseSounds(kRate));
  return bank;
}

// One explosion's length of audio per iteration, in buffers of range(1) frames (the game asks
// for 256): the engine hums and turns every quarter second, and range(0) explosions start at
// the stretch's beginning, so exactly that many sound throughout. Counter "audio_x": seconds of audio mixed per second of
// CPU (its inverse is the share of one core the sound takes).
void BM_MixWithExplosions(benchmark::State& state) {
  const auto explosions = static_cast<int>(state.range(0));
  const auto buffer = static_cast<int>(state.range(1));
  TSoundMixer mixer(Bank(), 0.5f, false);
  const auto stretch = static_cast<int>(Bank()->Clip(TSoundId::Explosion, 0).size());
  std::vector<float> out(2 * static_cast<std::size_t>(buffer));
  mixer.SetEngine(true, 0);
  int turn = 0;
  for (auto _ : state) {
    for (int e = 0; e < explosions; ++e) mixer.Play(TSoundId::Explosion, 0.3f, (e % 5 - 2) * 0.4f);
    for (int done = 0; done < stretch; done += buffer) {
      if (done % (kRate / 4) < buffer) mixer.SetEngine(true, turn = (turn + 2) % 3 - 1);
      mixer.Render(out.data(), std::min(buffer, stretch - done));
    }
    benchmark::DoNotOptimize(out.data());
  }
  const double audio_seconds = static_cast<double>(stretch) / kRate;
  state.counters["audio_x"] =
      benchmark::Counter(audio_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixWithExplosions)->ArgsProduct({{0, 1, 4, 8, 24}, {256, kBuffer}})->Unit(benchmark::kMicrosecond);

// Muted (sound off but the output open): the cost of silence.
void BM_MixMuted(benchmark::State& state) {
  TSoundMixer mixer(Bank(), 0.5f, true);
  mixer.SetEngine(true, 0);
  std::vector<float> out(2 * kBuffer);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += kBuffer) mixer.Render(out.data(), kBuffer);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixMuted)->Unit(benchmark::kMicrosecond);

// Making every sound at 48 kHz: done once per opening, on the opening thread.
void BM_SynthesiseSounds(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SynthesiseSounds(kRate));
}
BENCHMARK(BM_SynthesiseSounds)->Unit(benchmark::kMillisecond);

// The game thread's side of one event (an explosion of another vehicle: placement and the
// queue); the audio side takes the events away between batches, untimed.
void BM_PostExplosion(benchmark::State& state) {
  TTestSoundDevice device;
  TGameSoundOptions options;
  options.OpenInBackground = false;
  TGameSound sound(device, options);
  sound.Poll();
  int posted = 0;
  for (auto _ : state) {
    sound.Explosion(300.0, -200.0, false);
    if (++posted == 128) {
      state.PauseTiming();
      device.Pull(1);
      posted = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PostExplosion);

// An output in front of another that notes the wall time of the end of the first callback
// whose buffer is not silent: the moment the first frames of a sound are handed to the output.
class TWatchedDevice : public TSoundDevice {
 public:
  explicit TWatchedDevice(TSoundDevice& inner) : inner_(inner) {}
  std::optional<TSoundFormat> Open(const TSoundFormat& wanted, TFill fill) override {
    return inner_.Open(wanted, [this, fill = std::move(fill)](float* out, int frames) {
      fill(out, frames);
      if (heard_.load(std::memory_order_relaxed)) return;
      for (int i = 0; i < 2 * frames; ++i)
        if (out[i] != 0.0f) {
          heard_at_ = std::chrono::steady_clock::now();
          heard_.store(true, std::memory_order_release);
          return;
        }
    });
  }
  void Start() override { inner_.Start(); }
  void Close() override { inner_.Close(); }
  bool Lost() override { return inner_.Lost(); }

  void Rearm() { heard_.store(false, std::memory_order_release); }
  bool Heard() const { return heard_.load(std::memory_order_acquire); }
  std::chrono::steady_clock::time_point HeardAt() const { return heard_at_; }

 private:
  TSoundDevice& inner_;
  std::atomic<bool> heard_{false};
  std::chrono::steady_clock::time_point heard_at_;
};

// The delay from posting an event on the game's thread to the end of the callback that renders
// its first frames, on SDL's own audio thread with the disk driver pacing it like an output with
// 512-frame buffers. A real output adds the time its buffers take to play (see docs/sound.md).
void BM_EventToOutputBuffer(benchmark::State& state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("quellrun_sound_bench_" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    TSdlSoundDevice sdl;
    TWatchedDevice device(sdl);
    TGameSound sound(device);
    for (int i = 0; i < 2000 && sound.State() != TGameSound::TState::Open; ++i) {
      sound.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (sound.State() != TGameSound::TState::Open) {
      state.SkipWithError(("no disk output: " + sdl.LastError()).c_str());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double worst = 0.0;
    for (auto _ : state) {
      device.Rearm();
      const auto posted = std::chrono::steady_clock::now();
      sound.Countdown(3);
      while (!device.Heard()) std::this_thread::sleep_for(std::chrono::microseconds(50));
      const double delay = std::chrono::duration<double>(device.HeardAt() - posted).count();
      worst = std::max(worst, delay);
      state.SetIterationTime(delay);
      // The beep dies away, and the next one is posted at another point of the buffer cycle.
      std::this_thread::sleep_for(std::chrono::microseconds(350'000 + 1'237 * (state.iterations() % 9)));
    }
    state.counters["buffer_ms"] = 1000.0 * sound.Format()->BufferFrames / sound.Format()->SampleRate;
    state.counters["worst_ms"] = 1000.0 * worst;
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}
BENCHMARK(BM_EventToOutputBuffer)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
