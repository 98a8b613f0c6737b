// SPDX-License-Identifier: GPL-3.0-or-later
// arena_overlay.cpp -- the score table, the countdown, results and messages over the frame.
#include "game/arena/arena_overlay.h"

#include <algorithm>

#include "engine/picture/image_list.h"

namespace quellrun {
namespace {

constexpr TColor kLight = MakeColor(240, 240, 240);
constexpr TColor kDim = MakeColor(170, 170, 170);
constexpr TColor kGrey = MakeColor(140, 140, 140);

TOverlayItem Text(TRect box, std::string text, std::int32_t size, TColor colour, bool centre = false, bool bold = false) {
  TOverlayItem item;
  item.Box = box;
  item.Text = std::move(text);
  item.PixelSize = size;
  item.Colour = colour;
  item.Align = centre ? TOverlayItem::TAlign::Centre : TOverlayItem::TAlign::Left;
  item.Bold = bold;
  return item;
}

TOverlayItem Panel(TRect box, TColor colour, std::uint8_t opacity) {
  TOverlayItem item;
  item.Kind = TOverlayItem::TKind::Panel;
  item.Box = box;
  item.Colour = colour;
  item.Opacity = opacity;
  return item;
}

struct TRow {
  const TArenaPlayer* Player;
  bool Lost;      // not heard: gone, out, or the host is lost
  bool Exploded;
};

// The players, highest score first.
std::vector<TRow> Rows(const TArenaSide& side, std::uint32_t nowMs) {
  std::vector<TRow> rows;
  const bool hostLost = side.HostLost(nowMs);
  for (const auto& [colour, p] : side.Players()) {
    const TFateKind kind = p.Run.Fate.Kind;
    const bool lost = !p.Heard || kind == TFateKind::Gone || kind == TFateKind::Out || (hostLost && colour != side.Self());
    rows.push_back(TRow{&p, lost, kind == TFateKind::Exploded});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Player->Score > b.Player->Score; });
  return rows;
}

}  // namespace

TColor PlayerColour(const TCustomDXImageList& main, std::uint8_t player) {
  // The lighter pattern's inner edge of the player's trail.
  return main.Items().FindByName(TrailPicture(player)).Picture().PixelColor(9, 2);
}

std::vector<TOverlayItem> ArenaOverlay(const TArenaSide& side, std::uint32_t nowMs, std::int32_t width,
                                       std::int32_t height, const TCustomDXImageList& main, TTextPainter& text) {
  std::vector<TOverlayItem> items;
  const std::vector<TRow> rows = Rows(side, nowMs);
  const bool hostLost = side.HostLost(nowMs);

  // The score table, top left: the round and the target, then each player.
  const std::int32_t size = std::max(12, height / 48);
  const std::int32_t line = size * 3 / 2, margin = size / 2, swatch = size * 2 / 3;
  std::string title = side.Round() > 0 ? "Раунд " + std::to_string(side.Round()) : "Общая арена";
  if (side.Target() > 0) title += " · до " + std::to_string(side.Target());
  std::vector<std::string> names;
  std::int32_t widest = text.TextWidth(title, size, true), scoreWidth = 0;
  for (const TRow& r : rows) {
    names.push_back(r.Lost ? r.Player->Name + " (нет связи)" : r.Player->Name);
    widest = std::max(widest, text.TextWidth(names.back(), size, r.Player->Player == side.Self()));
    scoreWidth = std::max(scoreWidth, text.TextWidth(std::to_string(r.Player->Score), size, true));
  }
  const std::int32_t right = margin * 5 + swatch + widest + scoreWidth;
  items.push_back(Panel({margin, margin, right, margin * 3 + line * static_cast<std::int32_t>(rows.size() + 1)}, MakeColor(0, 0, 0), 150));
  items.push_back(Text({margin * 2, margin * 2, right, margin * 2 + line}, title, size, kDim, false, true));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TRow& r = rows[i];
    const std::int32_t top = margin * 2 + line * static_cast<std::int32_t>(i + 1);
    items.push_back(Panel({margin * 2, top + (line - swatch) / 2, margin * 2 + swatch, top + (line + swatch) / 2},
                          PlayerColour(main, r.Player->Player), r.Lost || r.Exploded ? 90 : 255));
    TOverlayItem name = Text({margin * 3 + swatch, top, margin * 3 + swatch + widest + margin, top + line}, names[i], size,
                             r.Lost ? kGrey : r.Exploded ? kDim : kLight, false, r.Player->Player == side.Self());
    name.Struck = r.Exploded && !r.Lost;
    items.push_back(name);
    items.push_back(Text({right - margin - scoreWidth, top, right, top + line}, std::to_string(r.Player->Score), size,
                         r.Lost ? kGrey : kLight, false, true));
  }

  // The middle of the screen.
  const std::int32_t big = std::max(24, height / 10), medium = std::max(16, height / 24);
  const TRect centre{0, height / 2 - height / 8, width, height / 2 + height / 8};
  const auto nameOf = [&](std::uint8_t player) {
    const TArenaPlayer* p = side.Player(player);
    return p != nullptr ? p->Name : std::string("?");
  };
  if (hostLost) {
    items.push_back(Text(centre, "Нет связи с сервером", medium, kLight, true, true));
    return items;
  }
  switch (side.Phase()) {
    case TArenaPhase::Joining:
      items.push_back(Text(centre, "Ждём игроков…", medium, kLight, true, true));
      break;
    case TArenaPhase::Countdown:
      if (const int n = side.Countdown(nowMs); n > 0) items.push_back(Text(centre, std::to_string(n), big, kLight, true, true));
      break;
    case TArenaPhase::Running:
      break;
    case TArenaPhase::RoundOver: {
      const TRoundResult& r = side.Result();
      if (r.Outcome == TRoundOutcome::Draw) items.push_back(Text(centre, "Ничья", big, kLight, true, true));
      if (r.Outcome == TRoundOutcome::Winner)
        items.push_back(Text(centre, nameOf(r.Winner), big, PlayerColour(main, r.Winner), true, true));
      break;
    }
    case TArenaPhase::MatchOver: {
      // The winner large, and the final table beneath.
      const TRect top{0, height / 4 - big, width, height / 4 + big};
      if (const std::optional<std::uint8_t> winner = side.MatchWinner())
        items.push_back(Text(top, "Победа: " + nameOf(*winner), big, PlayerColour(main, *winner), true, true));
      std::int32_t y = height / 4 + big + medium;
      for (const TRow& r : rows) {
        items.push_back(Text({0, y, width, y + medium * 3 / 2}, r.Player->Name + " — " + std::to_string(r.Player->Score), medium,
                             PlayerColour(main, r.Player->Player), true, r.Player->Player == side.Self()));
        y += medium * 3 / 2;
      }
      y += medium;
      if (side.IsHost()) {
        items.push_back(Text({0, y, width, y + medium * 3 / 2}, "Пробел — ещё матч", medium, kLight, true));
        y += medium * 3 / 2;
      }
      items.push_back(Text({0, y, width, y + medium * 3 / 2}, "Esc — в лобби", medium, kLight, true));
      break;
    }
    case TArenaPhase::Closed:
      items.push_back(Text(centre, "Сервер закрыл игру", medium, kLight, true, true));
      break;
  }
  return items;
}

}  // namespace quellrun
