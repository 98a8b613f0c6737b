// SPDX-License-Identifier: GPL-3.0-or-later
// component.h -- the owner chain of the window's components and the forms at its top.
#pragma once
#include <cstdint>

namespace quellrun {

// An opaque window identity handed out by the platform layer; 0 is no window.
using TWindowHandle = std::uintptr_t;

// A component belongs to an owner (its window, or another component); it does not own
// its owner and its owner's lifetime covers its own. A component that is a form answers
// its window from FormWindow; every other answers 0.
class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  virtual bool IsForm() const { return false; }
  virtual TWindowHandle FormWindow() const { return 0; }

  // The first owner, walking up from this component's owner, that is a form; none when
  // no owner is.
  TComponent* FindOwnerForm() const {
    for (TComponent* c = owner_; c != nullptr; c = c->Owner())
      if (c->IsForm()) return c;
    return nullptr;
  }

 private:
  TComponent* owner_;
};

// The engine side of a window: a form component standing for a platform window.
class TFormComponent : public TComponent {
 public:
  explicit TFormComponent(TWindowHandle window, TComponent* owner = nullptr)
      : TComponent(owner), window_(window) {}
  bool IsForm() const override { return true; }
  TWindowHandle FormWindow() const override { return window_; }
  void SetFormWindow(TWindowHandle window) { window_ = window; }

 private:
  TWindowHandle window_;
};

}  // namespace quellrun
