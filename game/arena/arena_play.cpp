// SPDX-License-Identifier: GPL-3.0-or-later
// arena_play.cpp -- the shared arena inside a running game: events out, sprites in, the
// overlay and the round's record.
#include "game/arena/arena_play.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <tuple>

namespace quellrun {
namespace {

using arena::TEvent;
using arena::TEventKind;

std::string Exact(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// A player's colour as its trail shows it: the lighter pattern's inner edge of "Line<n>".
TColor PlayerColour(TCustomDXImageList& main, std::uint8_t player) {
  const TPictureCollectionItem& line = main.Items().FindByName(TrailPicture(player));
  return line.Picture().PixelColor(9, 2);
}

}  // namespace

TArenaPlay::TArenaPlay(arena::TArenaConfig config, TArenaLink& link, TClock& clock, TPlayField& field, TSprite& root,
                       bool keepEventTimes)
    : node_(std::move(config), clock.Milliseconds()),
      link_(link),
      clock_(clock),
      field_(field),
      root_(root),
      keepTimes_(keepEventTimes) {
  field_.Observer = this;
  if (keepTimes_)
    times_ = "start " + std::to_string(node_.Self()) + " 0 " + std::to_string(clock_.Milliseconds()) + "\n";
}

TArenaPlay::~TArenaPlay() {
  if (field_.Observer == this) field_.Observer = nullptr;
}

void TArenaPlay::TrailLaid(const TLine& segment) { pending_.push_back({TEventKind::Segment, segment.X, segment.Y}); }

void TArenaPlay::Exploded(const TBoom& explosion) {
  pending_.push_back({TEventKind::Boom, explosion.X, explosion.Y});
}

void TArenaPlay::Exchange() {
  const std::uint32_t now = clock_.Milliseconds();
  ++tick_;
  std::optional<arena::TVehicleReport> local;
  if (const TGero* gero = field_.LocalVehicle; gero != nullptr && !gero->Killed())
    local = arena::TVehicleReport{node_.Self(), tick_, gero->X, gero->Y, gero->Turn};
  node_.LocalTick(tick_, local);
  for (const TPending& p : pending_) {
    const std::uint32_t seq = node_.AddLocalEvent(p.Kind, p.X, p.Y);
    if (keepTimes_)
      times_ += "laid " + std::to_string(node_.Self()) + " " + std::to_string(seq) + " " + std::to_string(now) + "\n";
  }
  pending_.clear();

  std::uint32_t from = 0;
  for (int k = 0; k < kMaxDatagramsPerTick && link_.Receive(buffer_, from); ++k)
    node_.Receive(from, buffer_.data(), buffer_.size(), now);
  for (const auto& [owner, event] : node_.TakeDelivered()) {
    Deliver(owner, event);
    if (keepTimes_)
      times_ += "made " + std::to_string(owner) + " " + std::to_string(event.Seq) + " " + std::to_string(now) + "\n";
  }
  PlaceRemoteVehicles(now);
  for (const arena::TOutgoing& out : node_.Outgoing(now)) {
    link_.Send(out.Address, out.Bytes);
    ++sent_.Datagrams;
    sent_.Bytes += out.Bytes.size();
    sent_.Largest = std::max(sent_.Largest, out.Bytes.size());
  }
}

void TArenaPlay::Deliver(std::uint8_t owner, const TEvent& event) {
  if (event.Kind == TEventKind::Segment)
    MakeTrailSegment(root_, field_.Main, owner, event.X, event.Y);
  else
    MakeExplosion(root_, field_.Main, event.X, event.Y);
}

void TArenaPlay::PlaceRemoteVehicles(std::uint32_t now) {
  for (auto& [player, sprite] : vehicles_) sprite->Shown = false;
  for (const arena::TVehicleReport& v : node_.RemoteVehicles(now)) {
    TRemoteVehicle*& sprite = vehicles_[v.Player];
    if (sprite == nullptr) {
      TPictureCollectionItem& picture = field_.Main.Items().FindByName(kVehiclePicture);
      sprite = &TSprite::Create<TRemoteVehicle>(root_);
      sprite->ImageItem = &picture;
      sprite->Width = picture.EffectiveWidth();
      sprite->Height = picture.EffectiveHeight();
    }
    sprite->X = v.X;
    sprite->Y = v.Y;
    sprite->Turn = v.Turn;
    sprite->Shown = true;
  }
}

std::vector<TOverlayItem> TArenaPlay::Overlay(std::int32_t surfaceWidth, std::int32_t surfaceHeight, TTextPainter& text) {
  std::vector<TOverlayItem> items;
  const std::uint32_t now = clock_.Milliseconds();
  const std::vector<arena::TPlayerView> players = node_.Players(now);
  if (players.empty()) return items;

  // The players, top left: a swatch of each one's colour and the name; struck through once
  // exploded, greyed with a note once gone.
  const std::int32_t size = std::max(12, surfaceHeight / 48);
  const std::int32_t line = size * 3 / 2, margin = size / 2, swatch = size * 2 / 3;
  std::int32_t widest = 0;
  std::vector<std::string> names;
  for (const arena::TPlayerView& p : players) {
    names.push_back(p.Gone ? p.Name + " (нет связи)" : p.Name);
    widest = std::max(widest, text.TextWidth(names.back(), size, p.Local));
  }
  TOverlayItem panel;
  panel.Kind = TOverlayItem::TKind::Panel;
  panel.Box = {margin, margin, margin * 4 + swatch + widest, margin * 3 + line * static_cast<std::int32_t>(players.size())};
  panel.Colour = MakeColor(0, 0, 0);
  panel.Opacity = 150;
  items.push_back(panel);
  for (std::size_t i = 0; i < players.size(); ++i) {
    const arena::TPlayerView& p = players[i];
    const std::int32_t top = margin * 2 + line * static_cast<std::int32_t>(i);
    const TColor colour = PlayerColour(field_.Main, p.Player);
    TOverlayItem mark;
    mark.Kind = TOverlayItem::TKind::Panel;
    mark.Box = {margin * 2, top + (line - swatch) / 2, margin * 2 + swatch, top + (line + swatch) / 2};
    mark.Colour = colour;
    mark.Opacity = p.Exploded || p.Gone ? 90 : 255;
    items.push_back(mark);
    TOverlayItem name;
    name.Box = {margin * 3 + swatch, top, margin * 3 + swatch + widest + margin, top + line};
    name.Text = names[i];
    name.PixelSize = size;
    name.Bold = p.Local;
    name.Struck = p.Exploded;
    name.Colour = p.Gone ? MakeColor(140, 140, 140) : p.Exploded ? MakeColor(170, 170, 170) : MakeColor(240, 240, 240);
    items.push_back(name);
  }

  const arena::TRoundResult result = node_.Result(now);
  if (result.Outcome != arena::TRoundOutcome::Open) {
    TOverlayItem caption;
    caption.Box = {0, surfaceHeight / 2 - surfaceHeight / 8, surfaceWidth, surfaceHeight / 2 + surfaceHeight / 8};
    caption.Align = TOverlayItem::TAlign::Centre;
    caption.PixelSize = std::max(24, surfaceHeight / 10);
    caption.Bold = true;
    if (result.Outcome == arena::TRoundOutcome::Draw) {
      caption.Text = "Ничья";
      caption.Colour = MakeColor(240, 240, 240);
    } else {
      const auto winner = node_.Roster().find(result.Winner);
      caption.Text = winner != node_.Roster().end() ? winner->second : "?";
      caption.Colour = PlayerColour(field_.Main, result.Winner);
    }
    items.push_back(caption);
  }
  return items;
}

std::string TArenaPlay::EventTimes() const { return times_; }

std::string TrailRecord(const TSprite& root) {
  std::vector<std::tuple<int, double, double>> segments;
  for (int i = 0; i < root.ChildCount(); ++i) {
    const auto* line = dynamic_cast<const TLine*>(&root.ChildAt(i));
    if (line != nullptr && !line->Killed()) segments.emplace_back(line->Owner, line->X, line->Y);
  }
  std::sort(segments.begin(), segments.end());
  std::string out;
  for (const auto& [owner, x, y] : segments)
    out += "segment " + std::to_string(owner) + " " + Exact(x) + " " + Exact(y) + "\n";
  return out;
}

std::string TArenaPlay::Record() const {
  std::string out = kRecordHeading;
  for (const auto& [player, name] : node_.Roster()) out += "player " + std::to_string(player) + " " + name + "\n";
  out += TrailRecord(root_);
  for (std::uint8_t player = 0; player < kPlayerCount; ++player)
    for (const TEvent& e : node_.Events(player))
      if (e.Kind == TEventKind::Boom)
        out += "explosion " + std::to_string(player) + " " + Exact(e.X) + " " + Exact(e.Y) + "\n";
  return out;
}

}  // namespace quellrun
