// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_sound_device.cpp -- the SDL2 audio output: open, the callback, loss and close.
#include "platform/sdl/sdl_sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quellrun {

TSdlSoundDevice::~TSdlSoundDevice() { Close(); }

std::optional<TSoundFormat> TSdlSoundDevice::Open(const TSoundFormat& wanted, TFill fill) {
  std::optional<TSoundFormat> format = OpenOutput(wanted, std::move(fill));
  // SDL keeps per-thread data (its error text) for the calling thread, which may be a thread of
  // the caller's that ends soon after; SDL never frees it for threads it did not start.
  SDL_TLSCleanup();
  return format;
}

std::optional<TSoundFormat> TSdlSoundDevice::OpenOutput(const TSoundFormat& wanted, TFill fill) {
  if (device_ != 0) return std::nullopt;
  last_error_.clear();
  // The program is a Qt program: SDL must leave signals alone, and the sound server shows
  // the game's name.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quellrun");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    last_error_ = SDL_GetError();
    return std::nullopt;
  }
  fill_ = std::move(fill);

  SDL_AudioSpec want{};
  want.freq = wanted.SampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(wanted.BufferFrames, 64, 8192));
  want.callback = &TSdlSoundDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Rate, buffer size and sample format are taken as the output has them (no resampling or
  // extra buffering inside SDL); the channels stay two, SDL spreads them if the output has more.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE |
                                    SDL_AUDIO_ALLOW_FORMAT_CHANGE);
  if (device_ != 0 && have.format != AUDIO_F32SYS && have.format != AUDIO_S16SYS && have.format != AUDIO_S32SYS) {
    // A format the callback does not write: let SDL convert from float instead.
    SDL_CloseAudioDevice(device_);
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  }
  if (device_ == 0) {
    last_error_ = SDL_GetError();
    fill_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::nullopt;
  }
  sample_format_ = have.format;
  scratch_.assign(2 * static_cast<std::size_t>(have.samples), 0.0f);
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  return TSoundFormat{have.freq, have.samples};
}

void TSdlSoundDevice::Start() {
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void TSdlSoundDevice::Close() {
  if (device_ == 0) return;
  // Waits for a callback under way; none follows.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  fill_ = nullptr;
  driver_.clear();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TSdlSoundDevice::Lost() { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

void TSdlSoundDevice::Callback(void* self, std::uint8_t* stream, int bytes) {
  static_cast<TSdlSoundDevice*>(self)->Convert(stream, bytes);
}

void TSdlSoundDevice::Convert(std::uint8_t* stream, int bytes) {
  if (sample_format_ == AUDIO_F32SYS) {
    // Float output: the fill writes straight into SDL's buffer.
    fill_(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
    return;
  }
  const int sample_bytes = sample_format_ == AUDIO_S16SYS ? 2 : 4;
  const int frames = bytes / (2 * sample_bytes);
  const int room = static_cast<int>(scratch_.size() / 2);
  for (int done = 0; done < frames;) {
    const int count = std::min(room, frames - done);
    fill_(scratch_.data(), count);
    std::uint8_t* at = stream + static_cast<std::size_t>(done) * 2 * sample_bytes;
    for (int i = 0; i < 2 * count; ++i) {
      const float s = std::clamp(scratch_[i], -1.0f, 1.0f);
      if (sample_bytes == 2) {
        const auto v = static_cast<Sint16>(std::lrint(s * 32767.0f));
        std::memcpy(at + 2 * i, &v, 2);
      } else {
        const auto v = static_cast<Sint32>(std::llrint(static_cast<double>(s) * 2147483647.0));
        std::memcpy(at + 4 * i, &v, 4);
      }
    }
    done += count;
  }
}

}  // namespace quellrun
