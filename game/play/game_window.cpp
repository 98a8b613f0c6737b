// SPDX-License-Identifier: GPL-3.0-or-later
// game_window.cpp -- the game window's components, window events and frame loop.
#include "game/play/game_window.h"

#include <algorithm>
#include <tuple>

#include "game/maps/map_facts.h"
#include "game/maps/map_file.h"

namespace quellrun {

namespace {

// Pixels the view moves per tick while the cursor rests on a screen edge.
constexpr std::int32_t kEdgeScroll = 16;

// A plain line near the bottom of the frame, across its width.
TOverlayItem NoticeItem(const std::string& text, std::int32_t width, std::int32_t height) {
  TOverlayItem item;
  const std::int32_t size = std::max(12, height / 48);
  item.Box = {0, height - 3 * size, width, height - size};
  item.Align = TOverlayItem::TAlign::Centre;
  item.PixelSize = size;
  item.Text = text;
  item.Colour = MakeColor(240, 240, 240);
  return item;
}

}  // namespace

TGameWindow::TGameWindow(TComponent& form, const TGameServices& services)
    : DXDraw(&form, &services.Presenter),
      Main(&form),
      Wall(&form),
      DxInput(&form, services.Input, services.Activation),
      DxSprite(&form),
      DXTimer1(services.Clock, services.Idle, services.Activation),
      services_(services) {
  Field.Sound = services.Sound;
  DXTimer1.SetActiveOnly(true);
  DXTimer1.SetEnabled(true);
  DXTimer1.SetInterval(0);
  DXTimer1.OnTimer = [this](TCustomDXTimer&, int lagCount) { TimerTick(lagCount); };
}

TGameWindow::~TGameWindow() { DXTimer1.StopTicking(); }

void TGameWindow::LoadStoredLayout(const TDataFileFinder& find, const TGameSettings& settings) {
  // Loading ends whatever happened: the sprite engine is bound and the timer runs.
  struct TEndLoading {
    TGameWindow& w;
    ~TEndLoading() {
      w.DxSprite.SetDXDraw(&w.DXDraw);
      w.DXTimer1.Loaded();
    }
  } end{*this};
  LoadBuiltInGameFormLayout(find, {&DXDraw, &DxInput, &Main, &Wall});
  if (settings.Mode) {
    DXDraw.Display().SetWidth(settings.Mode->Width);
    DXDraw.Display().SetHeight(settings.Mode->Height);
    DXDraw.Display().SetBitCount(settings.Mode->BitCount);
  }
  if (settings.Keys) DxInput.Keyboard().Assigns = *settings.Keys;
}

void TGameWindow::Start(std::int32_t colour, std::int32_t x, std::int32_t y, const std::string& mapFileName) {
  // Only a file directly in the maps folder is opened, whatever name reaches here.
  if (!IsPlainMapFileName(mapFileName) || mapFileName.find('\0') != std::string::npos)
    throw EMapError("Map file name refused (not a file in the maps folder): " + mapFileName);
  mapFileName_ = mapFileName;
  ReadLevelMapFile(MapPath(mapFileName), [this](std::int32_t column, std::int32_t row, int value) {
    setme(column, row, value);
  });
  TPictureCollectionItem& picture = Main.Items().FindByName(kVehiclePicture);
  TGero& gero = TSprite::Create<TGero>(DxSprite.SpriteRoot(), Field);
  gero.Colour = colour;
  gero.ImageItem = &picture;
  gero.X = x;
  gero.Y = y;
  gero.Turn = 0;  // every vehicle starts facing increasing x
  gero.Width = picture.EffectiveWidth();
  gero.Height = picture.EffectiveHeight();
  gero.PixelTest = true;
  Field.LocalVehicle = &gero;
}

void TGameWindow::setme(std::int32_t column, std::int32_t row, int value) {
  TPictureCollectionItem& picture = Wall.Items().FindByName(std::to_string(value));
  TWall& wall = TSprite::Create<TWall>(DxSprite.SpriteRoot());
  wall.ImageItem = &picture;
  wall.X = static_cast<double>(kTileSize) * column;
  wall.Y = static_cast<double>(kTileSize) * row;
  wall.SetDepth(-1);
  wall.Width = picture.EffectiveWidth();
  wall.Height = picture.EffectiveHeight();
}

void TGameWindow::Shown() { DXDraw.WindowShown(); }

void TGameWindow::Resized(const TRect& clientOnScreen) {
  outWidth_ = clientOnScreen.Width();
  outHeight_ = clientOnScreen.Height();
  // In full-screen mode the control is the mode's whole screen, whatever the window's size.
  if (!DXDraw.EffectiveOptions().Has(TDXDrawOption::doFullScreen)) DXDraw.SetBounds(clientOnScreen);
}

void TGameWindow::Paint() { DXDraw.Paint(); }

TPoint TGameWindow::CursorPos() {
  const std::optional<TPoint> p = services_.Cursor.CursorPos();
  return p ? *p : TPoint{-1, -1};
}

void TGameWindow::TimerTick(int lagCount) {
  ++ticks_;
  struct TPace {
    TGameWindow& w;
    bool presented = false;
    ~TPace() {
      if (!presented) w.services_.Presenter.WaitForVerticalBlank();
    }
  } pace{*this};
  pace.presented = DXTimer1Timer(lagCount);
}

TArenaWorld TGameWindow::ArenaWorld() {
  auto pictures = std::make_shared<TWorldPictures>(TWorldPictures::From(Main, Wall));
  return TArenaWorld::FromMapFile(std::move(pictures), MapPath(mapFileName_));
}

void TGameWindow::StartArena(std::unique_ptr<TArenaSide> side, TArenaLink& link, TArenaPlayOptions options) {
  // Every vehicle of the arena is the arena's, the local one too.
  if (TGero* gero = Field.LocalVehicle) gero->Kill();
  Field.LocalVehicle = nullptr;
  DxSprite.SweepSprites();
  arena_ = std::make_unique<TArenaPlay>(std::move(side), link, services_.Clock, Field, DxSprite.SpriteRoot(), options);
  // The others' game goes on while this window is in the background, so this one must too
  // (its vehicle is not steered then: the keys count only in the foreground).
  DXTimer1.SetActiveOnly(false);
}

std::string TGameWindow::Record() {
  if (arena_) return arena_->Record();
  // The trail segments under the root, by owner and exact position, sorted.
  std::vector<std::tuple<int, double, double>> segments;
  const TSprite& root = DxSprite.SpriteRoot();
  for (int i = 0; i < root.ChildCount(); ++i) {
    const auto* line = dynamic_cast<const TLine*>(&root.ChildAt(i));
    if (line != nullptr && !line->Killed()) segments.emplace_back(line->Owner, line->X, line->Y);
  }
  std::sort(segments.begin(), segments.end());
  std::string out = kRecordHeading;
  for (const auto& [owner, x, y] : segments)
    out.append("segment ").append(std::to_string(owner)).append(" ").append(ExactCoordinate(x)).append(" ").append(ExactCoordinate(y)).append("\n");
  return out;
}

std::optional<TVehicleState> TGameWindow::LocalVehicleState() const {
  if (arena_) return arena_->LocalVehicle();
  if (const TGero* gero = Field.LocalVehicle; gero != nullptr && !gero->Killed())
    return TVehicleState{gero->X, gero->Y, gero->Turn, gero->TrailTick};
  return std::nullopt;
}

bool TGameWindow::DXTimer1Timer(int lagCount) {
  if (!DXDraw.CanDrawNow()) return false;
  DxInput.Poll();
  if (arena_) {
    const TInputStates& held = DxInput.CurrentStates;
    arena_->Frame(SteerOf(held.Contains(InputState::InputLeft), held.Contains(InputState::InputRight)));
    if (arena_->Side().Phase() == TArenaPhase::Closed && !arena_->Side().IsHost() && !closedTold_) {
      closedTold_ = true;
      if (OnArenaClosed) OnArenaClosed();
    }
  }
  DxSprite.MoveSprites(lagCount);
  DxSprite.SweepSprites();
  if (Field.Sound != nullptr) {
    // The engine hums while the local vehicle drives (in an arena, while its round runs), its
    // note following the keys held.
    const TInputStates& held = DxInput.CurrentStates;
    const TSteer steer = SteerOf(held.Contains(InputState::InputLeft), held.Contains(InputState::InputRight));
    const bool driving = arena_ ? arena_->Side().Phase() == TArenaPhase::Running && arena_->LocalVehicle().has_value()
                                : LocalVehicleState().has_value();
    Field.Sound->Driving(driving, steer == TSteer::Left ? -1 : steer == TSteer::Right ? 1 : 0);
  }
  DXDraw.BackSurface()->FillSolid(0);
  // The window's client area; before the window system told its size, the surface's.
  const std::int32_t right = (outWidth_ > 0 ? outWidth_ : DXDraw.SurfaceWidth()) - 1;
  const std::int32_t bottom = (outHeight_ > 0 ? outHeight_ : DXDraw.SurfaceHeight()) - 1;
  if (CursorPos().X == 0) View.X += kEdgeScroll;
  if (CursorPos().X == right) View.X -= kEdgeScroll;
  if (CursorPos().Y == 0) View.Y += kEdgeScroll;
  if (CursorPos().Y == bottom) View.Y -= kEdgeScroll;
  DxSprite.SpriteRoot().X = View.X;
  DxSprite.SpriteRoot().Y = View.Y;
  DxSprite.PaintSprites();
  if (services_.Text != nullptr) {
    std::vector<TOverlayItem> overlay;
    if (arena_) overlay = arena_->Overlay(DXDraw.SurfaceWidth(), DXDraw.SurfaceHeight(), *services_.Text);
    if (!notice_.empty()) overlay.push_back(NoticeItem(notice_, DXDraw.SurfaceWidth(), DXDraw.SurfaceHeight()));
    if (!overlay.empty()) services_.Text->Draw(*DXDraw.BackSurface(), overlay);
  }
  DXDraw.PresentFrame();
  DxInput.Poll();
  return true;
}

}  // namespace quellrun
