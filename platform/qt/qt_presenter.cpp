// SPDX-License-Identifier: GPL-3.0-or-later
// qt_presenter.cpp -- virtual display modes, the OpenGL and raster views, and frame pacing.
#include "platform/qt/qt_presenter.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QBackingStore>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <thread>

#include "engine/display/frame_scaler.h"
#include "engine/display/present_geometry.h"

namespace quellrun {

namespace {

using TSteady = std::chrono::steady_clock;

constexpr std::size_t kVideoMemoryBytes = std::size_t{256} << 20;

// A swap that waits for the vertical blank of a 60 Hz screen takes 14.5 to 19.5 ms apart.
constexpr double kVBlankMinMs = 14.5;
constexpr double kVBlankMaxMs = 19.5;
// Below this smoothed interval the swaps have stopped waiting: the clock paces again.
constexpr double kSwapTooFastMs = 12.0;

bool SixtyHertz(const QScreen* screen) {
  return screen != nullptr && screen->refreshRate() >= 59.0 && screen->refreshRate() <= 61.0;
}

const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
varying vec2 uv;
void main() {
  uv = texCoord;
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The fragment shader: the texture read as it is (nearest at whole factors, bilinear when
// scaling down), or moved by the sharp bilinear rule of SampleTaps first, where `scale` is
// the output pixels per frame pixel on each axis. 32-bit frames are 8-8-8 words, which a
// texture of bytes reads blue first.
QString FragmentShader(bool sharp, bool swapRedBlue) {
  QString s = QStringLiteral(
      "#ifdef GL_ES\n"
      "precision highp float;\n"
      "#endif\n"
      "uniform sampler2D frame;\n"
      "varying vec2 uv;\n");
  if (sharp) s += QStringLiteral("uniform vec2 frameSize;\nuniform vec2 scale;\n");
  s += QStringLiteral("void main() {\n");
  if (sharp) {
    s += QStringLiteral(
        "  vec2 t = uv * frameSize;\n"
        "  vec2 whole = floor(t);\n"
        "  vec2 fromCentre = t - whole - 0.5;\n"
        "  vec2 region = 0.5 - 0.5 / scale;\n"
        "  t = whole + 0.5 + (fromCentre - clamp(fromCentre, -region, region)) * scale;\n"
        "  gl_FragColor = texture2D(frame, t / frameSize)");
  } else {
    s += QStringLiteral("  gl_FragColor = texture2D(frame, uv)");
  }
  s += swapRedBlue ? QStringLiteral(".bgra;\n}\n") : QStringLiteral(";\n}\n");
  return s;
}

bool SoftwareRenderer(const char* renderer) {
  if (renderer == nullptr) return true;
  const QByteArray r = QByteArray(renderer).toLower();
  return r.contains("llvmpipe") || r.contains("softpipe") || r.contains("swrast") || r.contains("software") ||
         r.contains("swiftshader");
}

}  // namespace

// ---- OpenGL view ----------------------------------------------------------------------

// A native window with an OpenGL context that draws the frame as one textured quad. The
// texture has the frame's own format (5-6-5 words, or 8-8-8 bytes read with red and blue
// swapped in the shader), so the CPU copies the frame's bytes and converts nothing.
class TQtGLView : public QWindow, protected QOpenGLFunctions {
 public:
  TQtGLView(TQtPresenter& presenter, bool swapInterval) : presenter_(presenter) {
    setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat format;
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(swapInterval ? 1 : 0);
    setFormat(format);
    context_.setFormat(format);
  }

  ~TQtGLView() override {
    if (ready_ && context_.makeCurrent(this)) {
      if (texture_ != 0) glDeleteTextures(1, &texture_);
      if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
      for (auto& program : programs_) program.reset();
      context_.doneCurrent();
    }
  }

  // Makes the native window, the context, the shaders and the texture; false when any of
  // them cannot be had.
  bool Init() {
    create();
    if (!context_.create() || !context_.makeCurrent(this)) return false;
    initializeOpenGLFunctions();
    software_ = SoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (int i = 0; i < 4; ++i) {
      auto& program = programs_[static_cast<std::size_t>(i)];
      program = std::make_unique<QOpenGLShaderProgram>();
      if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
          !program->addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentShader(i & 1, i & 2)))
        return false;
      program->bindAttributeLocation("position", 0);
      program->bindAttributeLocation("texCoord", 1);
      if (!program->link()) return false;
    }
    glGenTextures(1, &texture_);
    glGenBuffers(1, &buffer_);
    if (texture_ == 0 || buffer_ == 0 || glGetError() != GL_NO_ERROR) return false;
    ready_ = true;
    return true;
  }

  // True when OpenGL is drawn by a software rasterizer, not a GPU.
  bool Software() const { return software_; }

  // Draws the frame into target (device pixels from the top left) with black around it,
  // or all black without a frame, and swaps.
  void Draw(const TDirectDrawSurface* frame, const QRect& target) {
    if (!ready_ || !context_.makeCurrent(this)) return;
    const qreal dpr = devicePixelRatio();
    const int w = std::max(1, qRound(width() * dpr));
    const int h = std::max(1, qRound(height() * dpr));
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    if (frame == nullptr || target.isEmpty() || !Upload(*frame)) {
      glDisable(GL_SCISSOR_TEST);
      glClear(GL_COLOR_BUFFER_BIT);
    } else {
      ClearAround(target, w, h);
      DrawQuad(*frame, target, w, h);
    }
    context_.swapBuffers(this);
  }

  // Swaps a few black frames and answers the smoothed time between the last swaps (ms).
  double ProbeSwapInterval() {
    if (!ready_) return 0;
    std::array<TSteady::time_point, 8> at;
    for (auto& t : at) {
      Draw(nullptr, {});
      context_.makeCurrent(this);
      glFinish();
      t = TSteady::now();
    }
    return std::chrono::duration<double, std::milli>(at.back() - at[3]).count() / (at.size() - 4);
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (!isExposed()) return;
    if (!probed_) {
      probed_ = true;
      presenter_.vsync_ = false;
      if (format().swapInterval() == 1) {
        const double ms = ProbeSwapInterval();
        presenter_.vsync_ = ms >= kVBlankMinMs && ms <= kVBlankMaxMs;
      }
    }
    presenter_.Repaint();
  }
  // The keyboard reaches the game window as if it had the focus itself.
  void keyPressEvent(QKeyEvent* e) override { Forward(e); }
  void keyReleaseEvent(QKeyEvent* e) override { Forward(e); }

 private:
  void Forward(QKeyEvent* e) {
    if (presenter_.window_) QCoreApplication::sendEvent(presenter_.window_, e);
  }

  bool Upload(const TDirectDrawSurface& frame) {
    const TPixelFormat f = frame.PixelFormat();
    const std::uint8_t* pixels = frame.ScanLine(0);
    if (pixels == nullptr || !(f == PixelFormat565 || f == PixelFormat888)) return false;
    const bool words = f.BitCount == 16;
    const GLenum format = words ? GL_RGB : GL_RGBA;
    const GLenum type = words ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE;
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Rows are padded to whole 32-bit words, as the unpack alignment of 4 expects.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (frame.Width() != texWidth_ || frame.Height() != texHeight_ || f.BitCount != texBits_) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), frame.Width(), frame.Height(), 0, format, type,
                   pixels);
      texWidth_ = frame.Width();
      texHeight_ = frame.Height();
      texBits_ = f.BitCount;
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.Width(), frame.Height(), format, type, pixels);
    }
    return glGetError() == GL_NO_ERROR;
  }

  // The bars: the parts of the window outside the target, cleared black.
  void ClearAround(const QRect& t, int w, int h) {
    glEnable(GL_SCISSOR_TEST);
    // Scissor boxes count from the bottom left.
    const std::array<QRect, 4> bars = {QRect(0, 0, w, t.top()), QRect(0, t.bottom() + 1, w, h - t.bottom() - 1),
                                       QRect(0, t.top(), t.left(), t.height()),
                                       QRect(t.right() + 1, t.top(), w - t.right() - 1, t.height())};
    for (const QRect& b : bars) {
      if (b.width() <= 0 || b.height() <= 0) continue;
      glScissor(b.left(), h - b.bottom() - 1, b.width(), b.height());
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  }

  void DrawQuad(const TDirectDrawSurface& frame, const QRect& t, int w, int h) {
    const bool whole = WholeScale(TRect{t.left(), t.top(), t.right() + 1, t.bottom() + 1}, frame.Width(),
                                  frame.Height());
    const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const float x0 = 2.0f * t.left() / w - 1, x1 = 2.0f * (t.right() + 1) / w - 1;
    const float y0 = 1 - 2.0f * t.top() / h, y1 = 1 - 2.0f * (t.bottom() + 1) / h;
    const std::array<GLfloat, 16> quad = {x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1};
    const bool sharp = !whole && t.width() > frame.Width() && t.height() > frame.Height();
    const bool swapRedBlue = frame.PixelFormat().BitCount != 16;
    QOpenGLShaderProgram& program = *programs_[(sharp ? 1u : 0u) | (swapRedBlue ? 2u : 0u)];
    program.bind();
    program.setUniformValue("frame", 0);
    if (sharp) {
      program.setUniformValue("frameSize", QVector2D(frame.Width(), frame.Height()));
      program.setUniformValue("scale", QVector2D(static_cast<float>(t.width()) / frame.Width(),
                                                 static_cast<float>(t.height()) / frame.Height()));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat),
                          reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    program.release();
  }

  TQtPresenter& presenter_;
  QOpenGLContext context_;
  // Plain and sharp, for 16-bit and 32-bit frames.
  std::array<std::unique_ptr<QOpenGLShaderProgram>, 4> programs_;
  bool software_ = false;
  GLuint texture_ = 0;
  GLuint buffer_ = 0;
  int texWidth_ = 0, texHeight_ = 0, texBits_ = 0;
  bool ready_ = false;
  bool probed_ = false;
};

// ---- raster view ----------------------------------------------------------------------

// A child widget that shows the frame scaled on the CPU with the same sampling as the
// OpenGL view, black around it. The scaled picture is written straight into the window's
// backing store where that is a 32-bit image (the usual case), so each pixel is written
// once before the window system copies it to the screen.
class TQtRasterView : public QWidget {
 public:
  TQtRasterView(TQtPresenter& presenter, QWidget* parent) : QWidget(parent), presenter_(presenter) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
  }

  void Show(const TDirectDrawSurface& frame, const QRect& target) {
    if (target.isEmpty()) return;
    frame_ = &frame;
    const bool moved = target != target_;
    target_ = target;
    if (painting_) return;  // the paint under way draws it
    showing_ = true;
    if (moved)
      repaint();
    else
      repaint(Logical(target));
    showing_ = false;
    frame_ = nullptr;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!showing_) {
      // Asked by the window system: the game presents its last frame again (Show).
      painting_ = true;
      presenter_.Repaint();
      painting_ = false;
    }
    const bool drawn = frame_ != nullptr && !target_.isEmpty() && (DrawIntoStore() || DrawThroughImage());
    QPainter p(this);
    QRegion black(e->rect());
    if (drawn) black = black.subtracted(QRegion(Logical(target_)));
    for (const QRect& r : black) p.fillRect(r, Qt::black);
    if (drawn && image_.isNull() == false && !intoStore_) p.drawImage(Logical(target_).topLeft(), image_);
    frame_ = nullptr;
  }

 private:
  QRect Logical(const QRect& r) const {
    const qreal dpr = devicePixelRatioF();
    return QRectF(r.left() / dpr, r.top() / dpr, r.width() / dpr, r.height() / dpr).toAlignedRect();
  }

  bool DrawIntoStore() {
    intoStore_ = false;
    QBackingStore* store = backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
      return false;
    const qreal dpr = image->devicePixelRatio();
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const QRect at = target_.translated(qRound(origin.x() * dpr), qRound(origin.y() * dpr));
    if (!image->rect().contains(at)) return false;
    auto* first = reinterpret_cast<std::uint32_t*>(image->scanLine(at.top())) + at.left();
    intoStore_ = scaler_.Scale(*frame_, first, image->bytesPerLine() / 4, at.width(), at.height());
    return intoStore_;
  }

  bool DrawThroughImage() {
    if (image_.size() != target_.size()) image_ = QImage(target_.size(), QImage::Format_RGB32);
    image_.setDevicePixelRatio(devicePixelRatioF());
    return scaler_.Scale(*frame_, reinterpret_cast<std::uint32_t*>(image_.bits()), image_.bytesPerLine() / 4,
                         image_.width(), image_.height());
  }

  TQtPresenter& presenter_;
  TFrameScaler scaler_;
  const TDirectDrawSurface* frame_ = nullptr;  // the frame being shown, during Show and paint
  QImage image_;
  QRect target_;
  bool painting_ = false;
  bool showing_ = false;
  bool intoStore_ = false;
};

// ---- presenter ------------------------------------------------------------------------

TQtPresenter::TQtPresenter(QWidget* window, std::function<QScreen*()> screen, TOptions options)
    : window_(window), screen_(std::move(screen)), options_(options) {
  if (window_) window_->installEventFilter(this);
}

TQtPresenter::TQtPresenter(QWidget* window, std::function<QScreen*()> screen)
    : TQtPresenter(window, std::move(screen), TOptions{}) {}

TQtPresenter::~TQtPresenter() {
  if (window_) window_->removeEventFilter(this);
  delete container_.data();  // and with it the OpenGL view
  delete raster_.data();
}

std::vector<TDisplayMode> TQtPresenter::VirtualDisplayModes() {
  static constexpr std::array<std::pair<int, int>, 19> kSizes = {{
      {640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1400, 1050}, {1600, 1200},  // 4:3
      {1280, 1024},                                                                             // 5:4
      {1280, 800}, {1440, 900}, {1680, 1050}, {1920, 1200}, {2560, 1600},                       // 16:10
      {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}, {854, 480},            // 16:9
  }};
  std::vector<TDisplayMode> modes;
  for (const auto& [w, h] : kSizes)
    for (int bits : {16, 32}) modes.push_back(TDisplayMode{w, h, bits});
  return modes;
}

bool TQtPresenter::UsesOpenGL() const { return gl_ != nullptr; }
bool TQtPresenter::HasView() const { return gl_ != nullptr || raster_ != nullptr; }
QWidget* TQtPresenter::ViewWidget() const {
  if (container_) return container_;
  return raster_;
}

void TQtPresenter::MakeView() {
  if (HasView() || !window_) return;
  // OpenGL needs a context that can be made at all (not on Qt's offscreen platform, nor
  // with a broken driver), then one that draws into the view.
  QOpenGLContext probe;
  if (options_.Path != TPath::Raster && probe.create()) {
    const QScreen* screen = screen_ ? screen_() : window_->screen();
    auto* view = new TQtGLView(*this, SixtyHertz(screen));
    QWidget* container = QWidget::createWindowContainer(view, window_);
    container->setGeometry(window_->rect());
    container->setFocusPolicy(Qt::StrongFocus);
    container->show();
    if (view->Init() && !(options_.Path == TPath::Automatic && view->Software())) {
      gl_ = view;
      container_ = container;
      window_->setFocusProxy(container);
      return;
    }
    delete container;  // and the view
  }
  auto* raster = new TQtRasterView(*this, window_);
  raster->setGeometry(window_->rect());
  raster->show();
  raster_ = raster;
  window_->setFocusProxy(raster);
}

std::unique_ptr<TDirectDraw> TQtPresenter::CreateDevice(bool) {
  MakeView();
  return std::make_unique<TDirectDraw>(DesktopPixelFormat(), kVideoMemoryBytes);
}

bool TQtPresenter::SetCooperativeLevel(const TCooperativeLevel& level) {
  level_ = level;
  return true;
}

bool TQtPresenter::SetDisplayMode(const TDisplayMode& mode) {
  const std::vector<TDisplayMode> modes = VirtualDisplayModes();
  if (std::find(modes.begin(), modes.end(), mode) == modes.end()) return false;
  mode_ = mode;
  if (!options_.Windowed) CoverScreen();
  TakeKeyboard();
  return true;
}

void TQtPresenter::CoverScreen() {
  if (!window_) return;
  QScreen* screen = screen_ ? screen_() : nullptr;
  if (screen == nullptr) screen = window_->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  if (QWindow* w = window_->windowHandle()) w->setScreen(screen);
  // Without a window manager only the geometry counts (the full-screen state is a request
  // to a manager that is not there); with one, the full-screen state keeps panels away.
  window_->setGeometry(screen->geometry());
  window_->setWindowState(window_->windowState() | Qt::WindowFullScreen);
}

void TQtPresenter::TakeKeyboard() {
  if (!window_) return;
  // Once shown, the window takes the keyboard: nothing else gives it focus without a
  // window manager.
  QTimer::singleShot(0, window_, [w = window_] {
    if (!w) return;
    w->raise();
    w->activateWindow();
  });
}

void TQtPresenter::RestoreDisplayMode() { mode_.reset(); }

void TQtPresenter::Sleep(std::chrono::nanoseconds d) {
  if (d > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(d);
}

void TQtPresenter::WaitForVerticalBlank() {
  if (vsync_ && presentedSinceWait_) {
    presentedSinceWait_ = false;
    return;  // the swap of the frame about to be shown waits for the blank itself
  }
  presentedSinceWait_ = false;
  Sleep(pacer_.NextWait(TSteady::now().time_since_epoch()));
}

void TQtPresenter::NoteSwap() {
  const TSteady::time_point now = TSteady::now();
  if (lastSwap_ != TSteady::time_point{}) {
    const double ms = std::chrono::duration<double, std::milli>(now - lastSwap_).count();
    swapIntervalAverage_ = swapIntervalAverage_ == 0 ? ms : 0.8 * swapIntervalAverage_ + 0.2 * ms;
    if (vsync_ && swapIntervalAverage_ < kSwapTooFastMs) {
      vsync_ = false;  // the swaps stopped waiting (hidden window, another driver): the clock paces
      pacer_.Reset();
    }
  }
  lastSwap_ = now;
}

QRect TQtPresenter::TargetRect(const TRect& dest) const {
  if (!window_) return {};
  const QWidget* view = ViewWidget();
  const qreal dpr = view ? view->devicePixelRatioF() : window_->devicePixelRatioF();
  const QSize size = view ? view->size() : window_->size();
  const int w = qRound(size.width() * dpr), h = qRound(size.height() * dpr);
  // The picture's space: the mode's screen, or the desktop around the window without a mode.
  TRect space{};
  if (mode_) {
    space = Bounds(0, 0, mode_->Width, mode_->Height);
  } else {
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    space = Bounds(origin.x(), origin.y(), window_->width(), window_->height());
  }
  const TRect fit = AspectFitRect(w, h, space.Width(), space.Height());
  if (fit.IsEmpty()) return {};
  auto along = [](std::int64_t v, std::int64_t from, std::int64_t size, std::int64_t to, std::int64_t toSize) {
    return static_cast<int>(to + (v - from) * toSize / size);
  };
  const int left = along(dest.Left, space.Left, space.Width(), fit.Left, fit.Width());
  const int right = along(dest.Right, space.Left, space.Width(), fit.Left, fit.Width());
  const int top = along(dest.Top, space.Top, space.Height(), fit.Top, fit.Height());
  const int bottom = along(dest.Bottom, space.Top, space.Height(), fit.Top, fit.Height());
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TQtPresenter::Present(const TDirectDrawSurface& back, const TRect& dest) {
  presentedSinceWait_ = true;
  if (gl_) {
    gl_->Draw(&back, TargetRect(dest));
    NoteSwap();
  } else if (raster_) {
    raster_->Show(back, TargetRect(dest));
  }
}

void TQtPresenter::Repaint() {
  if (repainting_) return;
  repainting_ = true;
  const bool wasPresented = presentedSinceWait_;
  presentedSinceWait_ = false;
  if (OnRepaint) OnRepaint();
  const bool presented = presentedSinceWait_;
  presentedSinceWait_ = wasPresented || presented;
  repainting_ = false;
  if (!presented && gl_) gl_->Draw(nullptr, {});  // nothing to show yet: black
}

bool TQtPresenter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) {
    if (QWidget* view = ViewWidget()) view->setGeometry(window_->rect());
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quellrun
