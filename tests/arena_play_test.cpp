// SPDX-License-Identifier: GPL-3.0-or-later
// arena_play_test.cpp -- two game windows sharing an arena over an in-memory network: each
// shows every trail segment of the world where it lies, even when datagrams are lost, and
// every explosion; the overlay counts down, keeps the score and names the winner; an arena
// game goes on in the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <tuple>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/arena/arena_client.h"
#include "game/arena/arena_host.h"
#include "game/arena/arena_play.h"
#include "game_window_fixture.h"
#include "platform/null/null_text_painter.h"

using namespace quellrun;
using namespace quellrun::testing;

namespace {

constexpr std::uint32_t kHostAddr = 0x0A000001, kClientAddr = 0x0A000002;
constexpr std::uint8_t kHost = 0, kClient = 2;
constexpr std::uint32_t kGame = 0xBEEF;

// Datagrams between addresses; every `LoseEvery`-th one sent is lost.
struct TWire {
  std::map<std::uint32_t, std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>>> Queues;
  int LoseEvery = 0;
  int Sent = 0;
};

class TQueueLink : public TArenaLink {
 public:
  TQueueLink(std::uint32_t self, TWire& wire) : self_(self), wire_(wire) {}
  void Send(std::uint32_t address, std::span<const std::uint8_t> bytes) override {
    if (wire_.LoseEvery > 0 && ++wire_.Sent % wire_.LoseEvery == 0) return;
    wire_.Queues[address].emplace_back(self_, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  bool Receive(std::vector<std::uint8_t>& bytes, std::uint32_t& address) override {
    auto& queue = wire_.Queues[self_];
    if (queue.empty()) return false;
    address = queue.front().first;
    bytes = std::move(queue.front().second);
    queue.pop_front();
    return true;
  }

 private:
  std::uint32_t self_;
  TWire& wire_;
};

// What a window's sound was told, in order: "hum" and "quiet" as the engine starts and stops,
// "boom own" or "boom dx dy", "count n", "go", "round end", "match won".
struct TRecordedSound : TSoundEvents {
  std::vector<std::string> Heard;
  bool Humming = false;
  void Driving(bool driving, int) noexcept override {
    if (driving != Humming) Heard.push_back(driving ? "hum" : "quiet");
    Humming = driving;
  }
  void Explosion(double dx, double dy, bool own) noexcept override {
    Heard.push_back(own ? "boom own" : "boom " + std::to_string(std::lround(dx)) + " " + std::to_string(std::lround(dy)));
  }
  void Countdown(int n) noexcept override { Heard.push_back("count " + std::to_string(n)); }
  void Go() noexcept override { Heard.push_back("go"); }
  void RoundEnd() noexcept override { Heard.push_back("round end"); }
  void MatchWon() noexcept override { Heard.push_back("match won"); }
};

// One player's game window on the null platform, with its own link into the wire.
struct TPlayer {
  TPlayer(std::uint32_t address, TWire& wire, TTestClock& clock) : link(address, wire), clock_(clock) {
    input.Foreground = 1;
    w.LoadStoredLayout(assets::Find);
    w.Resized(TRect{0, 0, 1280, 1024});
    w.Shown();
  }
  TFormComponent form{1};
  TTestDXDrawPresenter presenter;
  TTestInputPlatform input;
  TTestIdleHook idle;
  TTestActivation activation{true};
  TTestCursor cursor;
  TTestTextPainter text;
  TRecordedSound sound;
  TQueueLink link;
  TTestClock& clock_;
  TGameWindow w{form, TGameServices{presenter, input, clock_, idle, activation, cursor, &text, &sound}};

  // Holds the key (a virtual-key code) down, or lets it go, by its code and by its place.
  void Key(std::uint8_t key, bool down) {
    input.SetKey(key, down);
    for (int scan = 0; scan < 256; ++scan)
      if (ScanCodeToKey[static_cast<std::size_t>(scan)] == key) input.SetScanCode(static_cast<std::uint8_t>(scan), down);
  }
  std::string OverlayText() const {
    std::string all;
    for (const TOverlayItem& i : text.Drawn) all += i.Text + (i.Struck ? "(struck)" : "") + "|";
    return all;
  }
};

// A field of 20 x 12 tiles walled all round ("!" is wall picture 1), with two spawn points.
std::string FieldMap() {
  std::string text = "11\n19\n";
  for (int row = 0; row < 12; ++row) {
    std::string line(20, row == 0 || row == 11 ? '!' : ' ');
    line.front() = line.back() = '!';
    text += line + "\n";
  }
  return text;
}
const std::vector<TSpawnPoint> kSpawns = {{2, 3}, {2, 8}};

struct ArenaPlay : ::testing::Test {
  TMapsFolder maps;
  TTestClock clock;
  TWire wire;
  std::unique_ptr<TPlayer> host, client;
  TArenaKeyPair keys = TArenaKeyPair::Make();

  ArenaPlay() {
    clock.Set(1000);
    maps.Write("field.map", FieldMap());
    maps.Write("open.map", "0\n0\n \n");
    host = std::make_unique<TPlayer>(kHostAddr, wire, clock);
    client = std::make_unique<TPlayer>(kClientAddr, wire, clock);
  }
  void StartBoth(const char* map = "field.map", const char* hostName = "Хозяин") {
    host->w.Start(kHost, 64, 96, map);
    client->w.Start(kClient, 64, 256, map);
    TArenaHostSetup setup;
    setup.GameId = kGame;
    setup.Self = kHost;
    setup.SelfName = hostName;
    setup.Clients.push_back(TArenaClientSeat{kClient, "Гость", kClientAddr, keys});
    setup.Spawns = kSpawns;
    host->w.StartArena(std::make_unique<TArenaHost>(setup, host->w.ArenaWorld(), clock.Milliseconds()), host->link);
    client->w.StartArena(std::make_unique<TArenaClient>(kClient, "Гость", kHostAddr, TArenaInvitation{kGame, kHost, keys.Public},
                                                        client->w.ArenaWorld(), clock.Milliseconds()),
                         client->link);
  }
  // One frame of both windows, 16 ms after the previous one.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(16);
      host->idle.RunIdle();
      client->idle.RunIdle();
    }
  }
  bool Until(const std::function<bool()>& done, int most = 2000) {
    for (int i = 0; i < most; ++i) {
      if (done()) return true;
      Ticks(1);
    }
    return done();
  }
};

// The trail segments a window's sprite tree shows, sorted.
std::vector<std::tuple<int, double, double, std::uint32_t>> Shown(TGameWindow& w) {
  std::vector<std::tuple<int, double, double, std::uint32_t>> out;
  TSprite& root = w.DxSprite.SpriteRoot();
  for (int i = 0; i < root.ChildCount(); ++i)
    if (const auto* line = dynamic_cast<const TArenaLine*>(&root.ChildAt(i)); line != nullptr && !line->Killed())
      out.emplace_back(line->Owner, line->X, line->Y, line->Laid);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::tuple<int, double, double, std::uint32_t>> InWorld(const TArenaSide& side) {
  std::vector<std::tuple<int, double, double, std::uint32_t>> out;
  for (const TSegment& s : side.World().Segments()) out.emplace_back(s.Owner, s.X, s.Y, s.Tick);
  std::sort(out.begin(), out.end());
  return out;
}

int Explosions(TGameWindow& w) {
  int n = 0;
  TSprite& root = w.DxSprite.SpriteRoot();
  for (int i = 0; i < root.ChildCount(); ++i) n += dynamic_cast<const TBoom*>(&root.ChildAt(i)) != nullptr;
  return n;
}

TEST_F(ArenaPlay, BothWindowsShowEverySegmentOfTheWorldWhereItLiesDespiteLosses) {
  wire.LoseEvery = 7;
  StartBoth();
  // Both drive right into the walls; the client turns a little first.
  ASSERT_TRUE(Until([&] { return client->w.Arena()->Side().Phase() == TArenaPhase::Running; }));
  client->Key(vk::Left, true);
  Ticks(6);
  client->Key(vk::Left, false);
  ASSERT_TRUE(Until([&] { return client->w.Arena()->Side().Phase() == TArenaPhase::RoundOver; }));
  // The loser's explosion on both screens, while it plays; the winner stands where it won.
  EXPECT_EQ(Explosions(host->w), 1);
  EXPECT_EQ(Explosions(client->w), 1);
  Ticks(120);  // what was lost comes again
  const TArenaSide& h = host->w.Arena()->Side();
  const TArenaSide& c = client->w.Arena()->Side();
  EXPECT_FALSE(InWorld(h).empty());
  EXPECT_EQ(InWorld(c), InWorld(h));
  EXPECT_EQ(Shown(host->w), InWorld(h));
  EXPECT_EQ(Shown(client->w), InWorld(c));
  EXPECT_NE(h.Result().Outcome, TRoundOutcome::Open);
  EXPECT_EQ(c.Result(), h.Result());
}

TEST_F(ArenaPlay, TheOverlayCountsDownKeepsTheScoreAndNamesTheWinner) {
  StartBoth();
  ASSERT_TRUE(Until([&] { return host->w.Arena()->Side().Phase() == TArenaPhase::Countdown; }));
  Ticks(2);
  for (TPlayer* p : {host.get(), client.get()}) {
    const std::string overlay = p->OverlayText();
    EXPECT_NE(overlay.find("|3|"), std::string::npos) << overlay;
    EXPECT_NE(overlay.find("Раунд 1 · до 10|"), std::string::npos) << overlay;
    // The count stands above the middle of the 1280x1024 screen, where the player's own
    // vehicle waits for the start: the player sees it and its heading.
    for (const TOverlayItem& i : p->text.Drawn) {
      if (i.Text == "3") {
        EXPECT_LT(i.Box.Bottom, 512 - 32);
      }
    }
  }
  // The client drives round in a tight circle into its own trail; the host drives on and
  // wins, far from the wall it drives at.
  client->Key(vk::Left, true);
  host->Key(vk::Right, true);
  Ticks(10);
  host->Key(vk::Right, false);
  ASSERT_TRUE(Until([&] { return client->w.Arena()->Side().Phase() == TArenaPhase::RoundOver; }));
  Ticks(2);
  for (TPlayer* p : {host.get(), client.get()}) {
    const std::string overlay = p->OverlayText();
    EXPECT_NE(overlay.find("Гость(struck)|0|"), std::string::npos) << overlay;
    EXPECT_NE(overlay.find("Хозяин|1|"), std::string::npos) << overlay;
    // The last item is the winner's name, large and in the middle.
    ASSERT_FALSE(p->text.Drawn.empty());
    const TOverlayItem& caption = p->text.Drawn.back();
    EXPECT_EQ(caption.Text, "Хозяин");
    EXPECT_EQ(caption.Align, TOverlayItem::TAlign::Centre);
    EXPECT_GT(caption.PixelSize, 60);
  }
}

TEST_F(ArenaPlay, EachPlayerHearsTheCountdownTheStartTheExplosionsWhereTheyAreAndTheEnd) {
  StartBoth();
  // As in the round above: the client circles into its own trail, the host drives on.
  ASSERT_TRUE(Until([&] { return host->w.Arena()->Side().Phase() == TArenaPhase::Running; }));
  client->Key(vk::Left, true);
  ASSERT_TRUE(Until([&] { return client->w.Arena()->Side().Phase() == TArenaPhase::RoundOver; }));
  Ticks(2);
  const std::vector<std::string> start = {"count 3", "count 2", "count 1", "go", "hum"};
  ASSERT_EQ(client->sound.Heard, (std::vector<std::string>{"count 3", "count 2", "count 1", "go", "hum", "boom own", "quiet",
                                                            "round end"}));
  // The host hears the client's explosion below the middle of its view, which follows the
  // host's vehicle, and its own hum stops when the round ends.
  const std::vector<std::string>& h = host->sound.Heard;
  ASSERT_EQ(h.size(), 8u) << ::testing::PrintToString(h);
  EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 5), start);
  int dx = 0, dy = 0;
  ASSERT_EQ(std::sscanf(h[5].c_str(), "boom %d %d", &dx, &dy), 2) << h[5];
  const TVehicleState c = client->w.Arena()->Side().Player(kClient)->Run.Vehicle;
  const TView& view = host->w.View;  // two ticks on: the host has driven a few pixels since
  EXPECT_NEAR(dx, c.X + 20 - (640 - view.X), 16);
  EXPECT_NEAR(dy, c.Y + 19 - (512 - view.Y), 16);
  EXPECT_GT(std::hypot(dx, dy), 40);
  EXPECT_EQ(std::vector<std::string>(h.begin() + 6, h.end()), (std::vector<std::string>{"round end", "quiet"}));
}

TEST_F(ArenaPlay, AWinnersLongNameIsMadeSmallerToFitTheScreenOnADarkPanel) {
  const std::string name(40, 'W');  // 40 x 0.6 x 102 pixels: 2448, too wide at the winner's size
  StartBoth("field.map", name.c_str());
  client->Key(vk::Left, true);
  host->Key(vk::Right, true);
  Ticks(250);
  host->Key(vk::Right, false);
  ASSERT_TRUE(Until([&] { return client->w.Arena()->Side().Phase() == TArenaPhase::RoundOver; }));
  Ticks(2);
  for (TPlayer* p : {host.get(), client.get()}) {
    const std::vector<TOverlayItem>& drawn = p->text.Drawn;
    ASSERT_GE(drawn.size(), 2u);
    const TOverlayItem& caption = drawn.back();
    ASSERT_EQ(caption.Text, name);
    const std::int32_t w = p->text.TextWidth(caption.Text, caption.PixelSize, caption.Bold);
    EXPECT_LE(w, 1280 - 2 * 40);
    EXPECT_GT(w, 1280 * 3 / 4);  // no smaller than it needs to be
    const TOverlayItem& panel = drawn[drawn.size() - 2];
    EXPECT_EQ(panel.Kind, TOverlayItem::TKind::Panel);
    EXPECT_LE(panel.Box.Left, 640 - w / 2);
    EXPECT_GE(panel.Box.Right, 640 + w / 2);
  }
}

TEST_F(ArenaPlay, ANoticeIsDrawnOverTheFrameWithoutAnArena) {
  host->w.Start(0, 64, 64, "open.map");
  host->w.SetNotice("Общая арена недоступна");
  Ticks(1);
  EXPECT_EQ(host->OverlayText(), "Общая арена недоступна|");
}

TEST_F(ArenaPlay, AnArenaGameGoesOnInTheBackground) {
  // Played apart, a game in the background stands still; in an arena it must not, since the
  // others' go on.
  client->w.Start(kClient, 1000, 1000, "open.map");
  Ticks(2);
  client->activation.SetActive(false);
  const double parked = client->w.LocalVehicleState()->X;
  Ticks(5);
  EXPECT_EQ(client->w.LocalVehicleState()->X, parked);
  client->activation.SetActive(true);
  StartBoth("open.map");
  client->activation.SetActive(false);
  ASSERT_TRUE(Until([&] { return client->w.Arena()->Side().Phase() == TArenaPhase::Running; }));
  const std::uint64_t before = client->w.Ticks();
  Ticks(30);
  EXPECT_GE(client->w.Ticks(), before + 30);
  ASSERT_TRUE(client->w.LocalVehicleState());
}

}  // namespace
