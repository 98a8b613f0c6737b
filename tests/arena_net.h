// SPDX-License-Identifier: GPL-3.0-or-later
// arena_net.h -- a host and its clients over a scripted network that loses, repeats, delays
// and reorders datagrams, each client on a clock of its own; every player steered by a script.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "assets/embedded_assets.h"
#include "game/arena/arena_client.h"
#include "game/arena/arena_host.h"

namespace quellrun::testing {

constexpr std::uint32_t kHostAddr = 0x0A000001;
constexpr std::uint8_t kHost = 0;

inline std::shared_ptr<const TWorldPictures> BuiltInPictures() {
  static const auto pictures = std::make_shared<TWorldPictures>(TWorldPictures::BuiltIn(assets::Find));
  return pictures;
}

// An open field of `columns` x `rows` tiles walled all round.
inline TArenaWorld WalledField(std::int32_t columns, std::int32_t rows) {
  std::vector<std::int32_t> walls(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  for (std::int32_t c = 0; c < columns; ++c) walls[static_cast<std::size_t>(c)] = walls[static_cast<std::size_t>((rows - 1) * columns + c)] = 5;
  for (std::int32_t r = 0; r < rows; ++r) walls[static_cast<std::size_t>(r * columns)] = walls[static_cast<std::size_t>(r * columns + columns - 1)] = 5;
  return TArenaWorld(BuiltInPictures(), std::move(walls), columns, rows);
}

inline std::string PlayerName(std::uint8_t player) {
  std::string name = "P0";
  name[1] = static_cast<char>('0' + player);
  return name;
}

using TSteerScript = std::function<TSteer(std::uint8_t player, std::uint32_t tick)>;

class TArenaNet {
 public:
  struct TImpairment {
    int LossPercent = 0;
    int DuplicatePercent = 0;
    std::uint32_t MaxDelayMs = 0;  // uniform 0..MaxDelayMs: datagrams overtake each other
  };
  struct TClient {
    std::uint32_t Address;
    std::uint8_t Player;
    std::int32_t ClockOffsetMs;  // its clock minus the host's
    std::unique_ptr<TArenaClient> Side;
  };

  // Clients (colour, clock offset) of a host in colour 0 on `field`, with the map's spawns.
  TArenaNet(std::vector<std::pair<std::uint8_t, std::int32_t>> clients, std::function<TArenaWorld()> field,
            std::vector<TSpawnPoint> spawns, std::uint32_t seed = 1, std::uint16_t pointsPerOpponent = 1)
      : random_(seed) {
    TArenaHostSetup setup;
    setup.GameId = 0xC0FFEE;
    setup.Self = kHost;
    setup.SelfName = "Хозяин";
    setup.Spawns = std::move(spawns);
    setup.PointsPerOpponent = pointsPerOpponent;
    std::uint32_t address = kHostAddr;
    for (const auto& [player, offset] : clients) {
      TArenaClientSeat seat{player, PlayerName(player), ++address, TArenaKeyPair::Make()};
      clients_.push_back(TClient{seat.Address, player, offset, nullptr});
      invitations_.push_back(TArenaInvitation{setup.GameId, kHost, seat.Keys.Public});
      setup.Clients.push_back(std::move(seat));
    }
    setup_ = setup;
    host = std::make_unique<TArenaHost>(std::move(setup), field(), now_);
    for (std::size_t i = 0; i < clients_.size(); ++i)
      clients_[i].Side = std::make_unique<TArenaClient>(clients_[i].Player, PlayerName(clients_[i].Player), kHostAddr,
                                                        invitations_[i], field(), ClientNow(clients_[i]));
  }

  std::unique_ptr<TArenaHost> host;
  TImpairment Impairment;
  TSteerScript Steer = [](std::uint8_t, std::uint32_t) { return TSteer::Straight; };

  TArenaClient& Client(std::uint8_t player) { return *Find(player).Side; }
  std::uint32_t Address(std::uint8_t player) { return player == kHost ? kHostAddr : Find(player).Address; }
  std::uint32_t Now() const { return now_; }
  std::uint32_t ClientNow(const TClient& c) const { return now_ + static_cast<std::uint32_t>(c.ClockOffsetMs); }
  std::uint32_t ClientNow(std::uint8_t player) { return ClientNow(Find(player)); }
  const TArenaHostSetup& Setup() const { return setup_; }
  // A side's program closed: it neither steps nor sends nor hears.
  void Silence(std::uint32_t address) { silent_.insert(address); }
  void Heal(std::uint32_t address) { silent_.erase(address); }
  // Datagrams between these two addresses are lost, both ways (an outage).
  void Cut(std::uint32_t a, bool cut) {
    if (cut)
      cut_.insert(a);
    else
      cut_.erase(a);
  }
  // Every datagram a side sends goes through here first; answer false to drop it.
  std::function<bool(std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t>& bytes)> Tap;

  // One 16 ms frame of every side: its steps and its datagrams onto the wire; then what is
  // due arrives.
  void Frame(std::uint32_t ms = 16) {
    now_ += ms;
    if (!silent_.count(kHostAddr)) {
      host->Advance(now_, StepFor(*host, kHost, now_));
      for (TOutgoing& o : host->Outgoing(now_)) Send(kHostAddr, o);
    }
    for (TClient& c : clients_) {
      if (silent_.count(c.Address)) continue;
      c.Side->Advance(ClientNow(c), StepFor(*c.Side, c.Player, ClientNow(c)));
      for (TOutgoing& o : c.Side->Outgoing(ClientNow(c))) Send(c.Address, o);
    }
    for (auto it = wire_.begin(); it != wire_.end() && it->first <= now_;) {
      const TInFlight d = it->second;
      it = wire_.erase(it);
      if (silent_.count(d.To)) continue;
      if (d.To == kHostAddr)
        host->Receive(d.From, d.Bytes, now_);
      else
        FindByAddress(d.To).Side->Receive(d.From, d.Bytes, ClientNow(FindByAddress(d.To)));
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until `done` holds or `ms` passed; true when it held.
  bool Until(const std::function<bool()>& done, std::uint32_t ms = 30000) {
    const std::uint32_t end = now_ + ms;
    while (!done()) {
      if (now_ >= end) return false;
      Frame();
    }
    return true;
  }

 private:
  struct TInFlight {
    std::uint32_t From, To;
    std::vector<std::uint8_t> Bytes;
  };
  TSteer StepFor(const TArenaSide& side, std::uint8_t player, std::uint32_t nowMs) {
    const TArenaPlayer* p = side.Player(player);
    return Steer(player, p == nullptr ? 0 : p->Run.Ticks() + 1 + 0 * nowMs);
  }
  void Send(std::uint32_t from, TOutgoing& o) {
    if (cut_.count(from) || cut_.count(o.Address)) return;
    if (Tap && !Tap(from, o.Address, o.Bytes)) return;
    if (Percent() < Impairment.LossPercent) return;
    const int copies = Percent() < Impairment.DuplicatePercent ? 2 : 1;
    for (int k = 0; k < copies; ++k) {
      const std::uint32_t delay = Impairment.MaxDelayMs == 0 ? 0 : random_() % (Impairment.MaxDelayMs + 1);
      wire_.emplace(now_ + delay, TInFlight{from, o.Address, o.Bytes});
    }
  }
  int Percent() { return static_cast<int>(random_() % 100); }
  TClient& Find(std::uint8_t player) {
    for (TClient& c : clients_)
      if (c.Player == player) return c;
    throw std::out_of_range("no such client");
  }
  TClient& FindByAddress(std::uint32_t address) {
    for (TClient& c : clients_)
      if (c.Address == address) return c;
    throw std::out_of_range("no such client");
  }

  std::mt19937 random_;
  std::uint32_t now_ = 100000;
  TArenaHostSetup setup_;
  std::vector<TClient> clients_;
  std::vector<TArenaInvitation> invitations_;
  std::multimap<std::uint32_t, TInFlight> wire_;
  std::set<std::uint32_t> silent_, cut_;
};

}  // namespace quellrun::testing
