// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_sound_device.h -- the audio output through SDL2's audio subsystem (its video is never
// touched): float or 16/32-bit integer stereo at the rate SDL gives, 48 kHz wanted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/sound_device.h"

namespace quellrun {

// Opening initialises SDL's audio subsystem (only it) and opens the default output; closing
// closes it and drops the subsystem again. SDL picks the driver (PipeWire, PulseAudio, ALSA...),
// or the one named by SDL_AUDIODRIVER: "disk" writes the output to the file named by
// SDL_DISKAUDIOFILE, "dummy" plays nothing. Loss is read from the device's status, which SDL
// sets to stopped when the output goes away; no SDL event queue is needed.
class TSdlSoundDevice : public TSoundDevice {
 public:
  TSdlSoundDevice() = default;
  ~TSdlSoundDevice() override;
  TSdlSoundDevice(const TSdlSoundDevice&) = delete;
  TSdlSoundDevice& operator=(const TSdlSoundDevice&) = delete;

  std::optional<TSoundFormat> Open(const TSoundFormat& wanted, TFill fill) override;
  void Start() override;
  void Close() override;
  bool Lost() override;

  // Why the last Open failed (SDL's own words), empty after a success.
  std::string LastError() const { return last_error_; }
  // The driver in use while open, such as "pulseaudio" or "disk".
  std::string DriverName() const { return driver_; }
  // The output's sample format while open, as SDL names it (an SDL_AudioFormat: AUDIO_F32SYS,
  // AUDIO_S16SYS or AUDIO_S32SYS), 0 while closed.
  std::uint16_t SampleFormat() const { return device_ != 0 ? sample_format_ : 0; }

 private:
  std::optional<TSoundFormat> OpenOutput(const TSoundFormat& wanted, TFill fill);
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  void Convert(std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 while closed
  std::uint16_t sample_format_ = 0;
  TFill fill_;
  std::vector<float> scratch_;  // the fill's float frames, for integer outputs
  std::string last_error_, driver_;
};

}  // namespace quellrun
