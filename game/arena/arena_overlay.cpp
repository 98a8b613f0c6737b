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
// No line is made smaller than this to fit.
constexpr std::int32_t kSmallestText = 12;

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

  // The middle of the screen: lines centred across it, each made smaller where it would not
  // fit between the margins (a long name), on a dark panel that keeps them readable over
  // the trails.
  const std::int32_t big = std::max(24, height / 10), medium = std::max(16, height / 24);
  const std::int32_t room = width - 2 * std::max(margin, width / 32);
  std::vector<TOverlayItem> block;
  std::int32_t blockWidth = 0;
  const auto say = [&](std::int32_t top, std::int32_t bottom, std::string words, std::int32_t wanted, TColor colour, bool bold) {
    std::int32_t pixels = wanted;
    for (int k = 0; k < 8; ++k) {
      const std::int32_t w = text.TextWidth(words, pixels, bold);
      if (w <= room || pixels <= kSmallestText) break;
      pixels = std::max(kSmallestText, std::min(pixels - 1, static_cast<std::int32_t>(std::int64_t{pixels} * room / w)));
    }
    blockWidth = std::max(blockWidth, text.TextWidth(words, pixels, bold));
    block.push_back(Text({0, top, width, bottom}, std::move(words), pixels, colour, true, bold));
  };
  const std::int32_t centreTop = height / 2 - height / 8, centreBottom = height / 2 + height / 8;
  // Before the start the player's own vehicle stands in the middle of the view: what is said
  // then goes above it, so that the player sees where the vehicle stands and where it heads.
  const std::int32_t aboveTop = height / 4 - big, aboveBottom = height / 4 + big;
  const auto nameOf = [&](std::uint8_t player) {
    const TArenaPlayer* p = side.Player(player);
    return p != nullptr ? p->Name : std::string("?");
  };
  switch (hostLost ? TArenaPhase::Closed : side.Phase()) {
    case TArenaPhase::Joining:
      say(aboveTop, aboveBottom, "Ждём игроков…", medium, kLight, true);
      break;
    case TArenaPhase::Countdown:
      if (const int n = side.Countdown(nowMs); n > 0) say(aboveTop, aboveBottom, std::to_string(n), big, kLight, true);
      break;
    case TArenaPhase::Running:
      break;
    case TArenaPhase::RoundOver: {
      const TRoundResult& r = side.Result();
      if (r.Outcome == TRoundOutcome::Draw) say(centreTop, centreBottom, "Ничья", big, kLight, true);
      if (r.Outcome == TRoundOutcome::Winner) say(centreTop, centreBottom, nameOf(r.Winner), big, PlayerColour(main, r.Winner), true);
      break;
    }
    case TArenaPhase::MatchOver: {
      // The winner large, and the final table beneath.
      if (const std::optional<std::uint8_t> winner = side.MatchWinner())
        say(aboveTop, aboveBottom, "Победа: " + nameOf(*winner), big, PlayerColour(main, *winner), true);
      std::int32_t y = height / 4 + big + medium;
      for (const TRow& r : rows) {
        say(y, y + medium * 3 / 2, r.Player->Name + " — " + std::to_string(r.Player->Score), medium, PlayerColour(main, r.Player->Player),
            r.Player->Player == side.Self());
        y += medium * 3 / 2;
      }
      y += medium;
      if (side.IsHost()) {
        say(y, y + medium * 3 / 2, "Пробел — ещё матч", medium, kLight, false);
        y += medium * 3 / 2;
      }
      say(y, y + medium * 3 / 2, "Esc — в лобби", medium, kLight, false);
      break;
    }
    case TArenaPhase::Closed:
      say(centreTop, centreBottom, hostLost ? "Нет связи с сервером" : "Сервер закрыл игру", medium, kLight, true);
      break;
  }
  if (!block.empty()) {
    // A big line's box is taller than its letters: the panel hugs the letters.
    const TOverlayItem& first = block.front();
    const TOverlayItem& last = block.back();
    const std::int32_t top = (first.Box.Top + first.Box.Bottom) / 2 - first.PixelSize * 3 / 4;
    const std::int32_t bottom = (last.Box.Top + last.Box.Bottom) / 2 + last.PixelSize * 3 / 4;
    const std::int32_t half = std::min(width / 2, blockWidth / 2 + 2 * margin);
    items.push_back(Panel({width / 2 - half, top, width / 2 + half, bottom}, MakeColor(0, 0, 0), 170));
    items.insert(items.end(), block.begin(), block.end());
  }
  return items;
}

}  // namespace quellrun
