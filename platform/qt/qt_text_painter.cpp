// SPDX-License-Identifier: GPL-3.0-or-later
// qt_text_painter.cpp -- text and panels onto an engine surface through QPainter.
#include "platform/qt/qt_text_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace quellrun {
namespace {

// Maps the engine's pixel formats onto QImage formats with the same memory layout, so the painter
// can draw on the surface's bytes directly; any other format gives nullopt, and Draw then returns
// false without drawing.
std::optional<QImage::Format> ImageFormat(const TPixelFormat& f) {
  if (f == PixelFormat565) return QImage::Format_RGB16;
  if (f == PixelFormat555) return QImage::Format_RGB555;
  if (f == PixelFormat888) return QImage::Format_RGB32;
  if (f == PixelFormat888Packed) return QImage::Format_BGR888;
  return std::nullopt;
}

QFont Font(std::int32_t pixelSize, bool bold) {
  QFont font;
  // A pixel size below 1 is raised to 1, so a zero or negative size from an item still gives a
  // usable font.
  font.setPixelSize(std::max<std::int32_t>(pixelSize, 1));
  font.setBold(bold);
  return font;
}

// Opacity defaults to fully opaque; only panels pass their own opacity, and text is always drawn
// opaque.
QColor Colour(TColor c, std::uint8_t opacity = 255) {
  return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c), opacity);
}

}  // namespace

bool TQtTextPainter::Draw(TDirectDrawSurface& target, std::span<const TOverlayItem> items) {
  // An empty list succeeds without locking the surface at all.
  if (items.empty()) return true;
  TSurfaceLock lock(target);
  // A failed lock or an unknown pixel format returns false before any pixel is touched.
  if (!lock.Locked()) return false;
  const TLockDescription& d = lock.Description();
  const std::optional<QImage::Format> format = ImageFormat(d.Format);
  if (!format) return false;
  // The image works on the surface's pixels in place.
  QImage image(d.Bits, d.Width, d.Height, d.Pitch, *format);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (const TOverlayItem& item : items) {
    const QRect box(item.Box.Left, item.Box.Top, item.Box.Width(), item.Box.Height());
    if (item.Kind == TOverlayItem::TKind::Panel) {
      p.fillRect(box, Colour(item.Colour, item.Opacity));
      continue;
    }
    const QFont font = Font(item.PixelSize, item.Bold);
    p.setFont(font);
    const QString text = QString::fromUtf8(item.Text.data(), static_cast<qsizetype>(item.Text.size()));
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter |
                      (item.Align == TOverlayItem::TAlign::Centre ? Qt::AlignHCenter : Qt::AlignLeft);
    // A dark shadow keeps light text readable on any floor.
    p.setPen(QColor(0, 0, 0, 200));
    // The shadow offset grows with the text: 16 or 31 px text gives 1 px, 40 px gives 2 px.
    const int shadow = std::max(1, item.PixelSize / 16);
    p.drawText(box.translated(shadow, shadow), flags, text);
    p.setPen(Colour(item.Colour));
    QRect used;
    // `used` receives the rectangle the text actually covers, so the strike line spans the text
    // rather than the whole box.
    p.drawText(box, flags, text, &used);
    if (item.Struck) {
      const int y = used.center().y();
      // The strike line is PixelSize / 10 thick, at least 1: 30 px text gives a 3 px line.
      p.setPen(QPen(Colour(item.Colour), std::max(1, item.PixelSize / 10)));
      p.drawLine(used.left(), y, used.right(), y);
    }
  }
  // The painter is ended before the bits are written directly, so all its drawing has reached the
  // image first.
  p.end();
  // The painter leaves its alpha in a 32-bit pixel's fourth byte, which the surface keeps 0.
  if (d.Format.BitCount == 32) {
    for (const TOverlayItem& item : items) {
      // Each item's box, widened by 2 px on every side to take in the shadow and antialiased
      // edges, and clamped to the surface; only these areas have the fourth byte of each 4-byte
      // pixel cleared.
      const int left = std::clamp(item.Box.Left - 2, 0, d.Width), right = std::clamp(item.Box.Right + 2, 0, d.Width);
      const int top = std::clamp(item.Box.Top - 2, 0, d.Height), bottom = std::clamp(item.Box.Bottom + 2, 0, d.Height);
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) d.Bits[static_cast<std::ptrdiff_t>(y) * d.Pitch + 4 * x + 3] = 0;
    }
  }
  return true;
}

std::int32_t TQtTextPainter::TextWidth(const std::string& text, std::int32_t pixelSize, bool bold) {
  // The same Font helper as Draw, so the measured width matches the drawn text; the shadow offset
  // is not counted.
  const QFontMetrics metrics(Font(pixelSize, bold));
  return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace quellrun
