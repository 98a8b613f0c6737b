// SPDX-License-Identifier: GPL-3.0-or-later
// app_game_sound_xvfb_test.cpp -- end to end as a player who hears the game: the program under
// Xvfb plays a game alone on a small map, its sound going to a file through SDL's disk driver.
// The file holds the engine's low hum while the vehicle drives, then the explosion where it
// hits the wall, then silence: the hum ends with the vehicle.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <SDL2/SDL_audio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "namespace_hosts.h"
#include "xvfb_server.h"

using namespace quellrun::testing;

namespace {

// One 10 ms stretch of the output: its loudness, and its brightness (the share of its
// energy in the changes from sample to sample: a low hum has little, a noise burst much).
struct TStretch {
  double Rms = 0.0;
  double Brightness = 0.0;
};

std::vector<TStretch> Stretches(const std::vector<float>& stereo, int rate) {
  const std::size_t frames = stereo.size() / 2, size = static_cast<std::size_t>(rate) / 100;
  std::vector<TStretch> out;
  for (std::size_t from = 0; from + size <= frames; from += size) {
    double all = 0.0, change = 0.0;
    for (std::size_t i = from; i < from + size; ++i) {
      const double mid = (double(stereo[2 * i]) + stereo[2 * i + 1]) / 2.0;
      all += mid * mid;
      if (i > 0) {
        const double d = mid - (double(stereo[2 * i - 2]) + stereo[2 * i - 1]) / 2.0;
        change += d * d;
      }
    }
    out.push_back({std::sqrt(all / size), all > 0.0 ? change / all : 0.0});
  }
  return out;
}

TEST(GameSoundOnXvfb, TheEngineHumsThenTheVehicleExplodesThenSilence) {
  QUELLRUN_REQUIRE_NETNS();
  if (!TXvfb::Installed()) GTEST_SKIP() << "Xvfb, xwd or xdotool is not installed (scripts/setup.sh installs them)";
  TXvfb xvfb({"1280x1024x24"});
  ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
  QTemporaryDir work;
  ASSERT_TRUE(CopyShippedMap(work.path(), "duel.map"));
  const QString file = work.filePath("sound.raw");

  std::vector<float> out;
  int rate = 0;
  {
    TLobby game({}, work.path(),
                xvfb.Environment() + QStringList{"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file});
    ASSERT_TRUE(game.Started());
    ASSERT_EQ(game.Do({"checked", "SoundOn"}), "1");  // on unless the player turns it off
    ASSERT_TRUE(CreateGame(game, "duel.map", "Звук", "Красный", false));
    game.Do({"click", "Start"});

    // The output opens as the game starts; the vehicle drives straight into the map's wall.
    const QString sound = game.WaitFor({"sound"}, [](const QString& r) { return r.startsWith("open "); }, 10000);
    ASSERT_TRUE(sound.startsWith("open disk ")) << sound.toStdString();
    const QStringList format = sound.split(' ');
    rate = format.value(2).toInt();
    ASSERT_GT(rate, 0);
    ASSERT_EQ(format.value(4).toInt(), AUDIO_F32SYS) << "the disk driver takes the float output as it is";
    const QString exploded = game.WaitFor({"game"}, [](const QString& r) { return r.endsWith(" -"); }, 30000);
    ASSERT_TRUE(exploded.endsWith(" -")) << "the vehicle never hit the wall: " << exploded.toStdString();
    QThread::msleep(2500);  // the explosion rings out, then silence

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    out.resize(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
  }

  const std::vector<TStretch> s = Stretches(out, rate);
  ASSERT_GT(s.size(), 100u);
  // The hum: the first audible stretch, low and steady in brightness.
  std::size_t hum = 0;
  while (hum < s.size() && s[hum].Rms < 0.005) ++hum;
  ASSERT_LT(hum, s.size()) << "the output stayed silent";
  // The explosion: the first stretch many times louder than the hum, and bright.
  std::size_t boom = hum;
  while (boom < s.size() && s[boom].Rms < 4 * s[hum + 2].Rms) ++boom;
  ASSERT_LT(boom, s.size()) << "no explosion after the hum (it began at " << hum * 10 << " ms)";
  EXPECT_GT(boom, hum + 50) << "the hum lasts while the vehicle drives, at least half a second";
  for (std::size_t i = hum + 2; i + 1 < boom; ++i) {
    ASSERT_GT(s[i].Rms, 0.005) << "the hum stopped at " << i * 10 << " ms, before the explosion at " << boom * 10;
    ASSERT_LT(s[i].Brightness, s[boom].Brightness / 4) << "at " << i * 10 << " ms";
  }
  // After the explosion has rung out, nothing: the vehicle no longer drives.
  const std::size_t tail = s.size() - 50;
  ASSERT_GT(tail, boom);
  for (std::size_t i = tail; i < s.size(); ++i) EXPECT_LT(s[i].Rms, 0.001) << "at " << i * 10 << " ms";
  std::printf("hum from %zu ms at rms %.4f, explosion at %zu ms at rms %.4f, brightness %.4f against %.4f\n", hum * 10,
              s[hum + 2].Rms, boom * 10, s[boom].Rms, s[boom].Brightness, s[hum + 2].Brightness);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
