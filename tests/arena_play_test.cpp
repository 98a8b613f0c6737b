// SPDX-License-Identifier: GPL-3.0-or-later
// arena_play_test.cpp -- two game windows sharing an arena over an in-memory network: each
// shows the other's trail at exactly the places it was laid, even when datagrams are lost;
// a remote segment that lands on the local vehicle destroys it, a remote vehicle does not;
// the overlay lists the players and names the winner.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/arena/arena_play.h"
#include "game_window_fixture.h"
#include "platform/null/null_text_painter.h"

using namespace quellrun;
using namespace quellrun::testing;

namespace {

constexpr std::uint32_t kHostAddr = 0x0A000001, kClientAddr = 0x0A000002;
constexpr std::uint8_t kHost = 0, kClient = 2;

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
  TQueueLink link;
  TTestClock& clock_;
  TGameWindow w{form, TGameServices{presenter, input, clock_, idle, activation, cursor, &text}};

  std::string OverlayText() const {
    std::string all;
    for (const TOverlayItem& i : text.Drawn) all += i.Text + (i.Struck ? "(struck)" : "") + "|";
    return all;
  }
};

arena::TArenaConfig HostConfig() {
  return {true, kHost, "Хозяин", 0xBEEF, {{kClientAddr, kClient}}, {{kClient, "Гость"}}};
}
arena::TArenaConfig ClientConfig() { return {false, kClient, "Гость", 0, {{kHostAddr, 0}}, {}}; }

struct ArenaPlay : ::testing::Test {
  TMapsFolder maps;
  TTestClock clock;
  TWire wire;
  std::unique_ptr<TPlayer> host, client;

  ArenaPlay() {
    clock.Set(1000);
    maps.Write("open.map", "0\n0\n \n");  // no walls: the vehicles drive on and on
    host = std::make_unique<TPlayer>(kHostAddr, wire, clock);
    client = std::make_unique<TPlayer>(kClientAddr, wire, clock);
  }
  // One tick of both windows, 16 ms after the previous one.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(16);
      host->idle.RunIdle();
      client->idle.RunIdle();
    }
  }
};

}  // namespace

TEST_F(ArenaPlay, EachWindowHoldsTheOthersTrailExactlyWhereItWasLaidDespiteLosses) {
  // A wall down column 60 (x = 1920): both vehicles drive right into it after some 110 ticks.
  std::string wall = "63\n60\n";
  for (int row = 0; row < 64; ++row) wall += std::string(60, ' ') + "!\n";
  maps.Write("wall.map", wall);
  host->w.Start(kHost, 1000, 1000, "wall.map");
  client->w.Start(kClient, 1000, 1400, "wall.map");
  host->w.StartArena(HostConfig(), host->link);
  client->w.StartArena(ClientConfig(), client->link);
  wire.LoseEvery = 7;
  // The host swerves (right, then left again), so its positions are not round numbers.
  host->input.SetScanCode(205, true);  // the right arrow, as the keyboard reports it
  Ticks(10);
  host->input.SetScanCode(205, false);
  host->input.SetScanCode(203, true);  // the left arrow
  Ticks(10);
  host->input.SetScanCode(203, false);
  Ticks(40);

  // Midway, each sees the other's vehicle near where it is, drawn only, and both names.
  int remote = 0;
  for (int i = 0; i < client->w.DxSprite.SpriteRoot().ChildCount(); ++i)
    if (auto* v = dynamic_cast<TRemoteVehicle*>(&client->w.DxSprite.SpriteRoot().ChildAt(i)); v != nullptr && v->Shown) {
      ++remote;
      EXPECT_NEAR(v->X, host->w.LocalVehicle()->X, 8 * 5);
      EXPECT_NEAR(v->Y, host->w.LocalVehicle()->Y, 8 * 5);
    }
  EXPECT_EQ(remote, 1);
  EXPECT_NE(client->OverlayText().find("Хозяин|"), std::string::npos) << client->OverlayText();
  EXPECT_NE(client->OverlayText().find("Гость|"), std::string::npos) << client->OverlayText();

  Ticks(100);
  ASSERT_EQ(host->w.LocalVehicle(), nullptr);
  ASSERT_EQ(client->w.LocalVehicle(), nullptr);
  wire.LoseEvery = 0;
  Ticks(30);  // what was lost last comes again

  const std::string record = host->w.Arena()->Record();
  EXPECT_EQ(client->w.Arena()->Record(), record);
  // Some 35 segments each, in both colours, and both explosions.
  EXPECT_GT(std::count(record.begin(), record.end(), '\n'), 70);
  EXPECT_NE(record.find("segment 0 "), std::string::npos);
  EXPECT_NE(record.find("segment 2 "), std::string::npos);
  EXPECT_NE(record.find("explosion 0 "), std::string::npos);
  EXPECT_NE(record.find("explosion 2 "), std::string::npos);
}

TEST_F(ArenaPlay, ARemoteSegmentOnTheVehicleDestroysItAndARemoteVehicleDoesNot) {
  client->w.Start(kClient, 1000, 1000, "open.map");
  client->w.StartArena(ClientConfig(), client->link);
  Ticks(2);
  // A host of its own, outside any window: it drives its vehicle right over the client's
  // and, a little later, lays a segment where the client's vehicle is about to be.
  arena::TArenaNode fakeHost(HostConfig(), clock.Milliseconds());
  TGero& gero = *client->w.LocalVehicle();
  const auto hostSends = [&] {
    for (const arena::TOutgoing& out : fakeHost.Outgoing(clock.Milliseconds()))
      wire.Queues[out.Address].emplace_back(kHostAddr, out.Bytes);
  };
  for (int i = 0; i < 5; ++i) {
    fakeHost.LocalTick(10 + i, arena::TVehicleReport{kHost, static_cast<std::uint32_t>(10 + i), gero.X + 8, gero.Y, 0});
    hostSends();
    Ticks(1);
    ASSERT_NE(client->w.LocalVehicle(), nullptr) << "a remote vehicle destroyed the local one";
  }
  const double x = client->w.LocalVehicle()->X, y = client->w.LocalVehicle()->Y;
  fakeHost.AddLocalEvent(arena::TEventKind::Segment, x + 8 + 16, y + 15);  // where it is next tick
  hostSends();
  Ticks(1);  // the segment arrives after the step pass and is made
  ASSERT_NE(client->w.LocalVehicle(), nullptr);
  Ticks(1);  // the next step's hit query finds it
  EXPECT_EQ(client->w.LocalVehicle(), nullptr);
  // The explosion is the client's own event, sent to the host.
  const std::vector<arena::TEvent>& own = client->w.Arena()->Node().Events(kClient);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back().Kind, arena::TEventKind::Boom);
}

TEST_F(ArenaPlay, TheOverlayMarksTheExplodedAndNamesTheWinner) {
  maps.Write("box.map", "2\n20\n                    \n                    \n           !        \n");
  host->w.Start(kHost, 1000, 1000, "open.map");
  client->w.Start(kClient, 200, 32, "box.map");  // a wall 3 tiles ahead
  host->w.StartArena(HostConfig(), host->link);
  client->w.StartArena(ClientConfig(), client->link);
  Ticks(60);
  ASSERT_EQ(client->w.LocalVehicle(), nullptr);
  ASSERT_NE(host->w.LocalVehicle(), nullptr);
  for (TPlayer* p : {host.get(), client.get()}) {
    const std::string overlay = p->OverlayText();
    EXPECT_NE(overlay.find("Гость(struck)|"), std::string::npos) << overlay;
    EXPECT_NE(overlay.find("Хозяин|"), std::string::npos) << overlay;
    // The last item is the winner's name, large and in the middle.
    ASSERT_FALSE(p->text.Drawn.empty());
    const TOverlayItem& caption = p->text.Drawn.back();
    EXPECT_EQ(caption.Text, "Хозяин");
    EXPECT_EQ(caption.Align, TOverlayItem::TAlign::Centre);
    EXPECT_GT(caption.PixelSize, 60);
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
  const double parked = client->w.LocalVehicle()->X;
  Ticks(5);
  EXPECT_EQ(client->w.LocalVehicle()->X, parked);
  client->activation.SetActive(true);
  client->w.StartArena(ClientConfig(), client->link);
  client->activation.SetActive(false);
  Ticks(5);
  EXPECT_EQ(client->w.LocalVehicle()->X, parked + 5 * 8);
}
