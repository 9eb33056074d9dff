/*
 * Implements the window tree: ownership, lookups, flags, geometry and each window's link to its
 * animation task. A parent owns its children and deletes them in its destructor, while RemoveChild
 * hands a child back alive. Size and flag changes tell the enclosing modal window whether this
 * window covers it; that lookup climbs mParent, so a window has to deregister before its parent
 * link is cut. A style's geometry is applied in OnCreate and again in PostCreate, and PlaceAxis
 * and Resolve turn its position codes into pixels.
 */
#include "ui/window/TWindow.h"

#include <algorithm>

#include "ui/script/TWindowStyle.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

uint32_t gNextWindowId = 0;

void RequestRedraw() {
  if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

}  // namespace

// --- Visitors -------------------------------------------------------------------

bool TWindowClearFlags::Visit(TWindow* window) {
  window->SetFlags(window->GetFlags() & mMask);
  if (mRecursive) window->VisitChildren(*this, false);
  return true;
}

bool GetLargest::Visit(TWindow* window) {
  right = std::max(right, window->GetRect().right);
  bottom = std::max(bottom, window->GetRect().bottom);
  return true;
}

bool ChildrenDelete::Visit(TWindow* window) {
  mParent->RemoveChild(window);
  if (mManager)
    mManager->DeleteLater(window);
  else
    delete window;
  return true;
}

// --- Animation ------------------------------------------------------------------

TWindowAnim::TWindowAnim(TWindow* window, TModalWindow* owner, TClock* clock)
    : TAnimTask(clock), mWindow(window), mOwner(owner) {}

TWindowAnim::~TWindowAnim() {
  // The task can die before its window, when its list is destroyed; the window must not keep the
  // pointer.
  if (mWindow) mWindow->mAnim = nullptr;
}

bool TWindowAnim::OnTimer() { return mWindow && mWindow->Update(); }

// --- Life -----------------------------------------------------------------------

TWindow::TWindow() : mId(gNextWindowId++) {}

TWindow* TWindow::Create() { return new TWindow(); }

TClassId TWindow::ClassId() { return reinterpret_cast<TClassId>(&TWindow::Create); }

TWindow::~TWindow() {
  if (mAnim) {
    TWindowAnim* anim = mAnim;
    anim->mWindow = nullptr;
    mAnim = nullptr;
    // Outside a pass of its list the task goes now; inside one (or while it
    // runs) it ends at its next run, having no window.
    TModalWindow* owner = anim->mOwner;
    if (owner && !owner->IsRunningTasks() && owner->RemoveTask(anim)) delete anim;
  }
  RequestRedraw();
  RegisterFullSize(false);
  // Still listed by a parent (deleted without RemoveChild): leave no pointer there.
  if (mParent) mParent->Detach(this);
  // The children are taken out and unparented first, so their destructors don't reach back into
  // this half-destroyed window or its list.
  std::list<TWindow*> children;
  children.swap(mChildren);
  for (TWindow* child : children) {
    child->mParent = nullptr;
    delete child;
  }
  if (TWindowManager* manager = TWindowManager::Instance()) manager->ForgetWindow(this);
}

void TWindow::Detach(TWindow* child) {
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it != mChildren.end()) mChildren.erase(it);
}

// --- Children -------------------------------------------------------------------

bool TWindow::AddChild(TWindow* child, bool attach) {
  if (!child || child == this) return false;
  if (child->mParent && child->mParent != this) child->mParent->RemoveChild(child);
  // A child already listed keeps its place and isn't brought to the front.
  if (std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end()) mChildren.push_front(child);
  child->mParent = this;
  // mParent is set by now, so OnAttach can look up the tree. If it refuses, the child is unlinked
  // but not deleted, and stays the caller's.
  if (!attach || child->OnAttach()) return true;
  child->mParent = nullptr;
  Detach(child);
  child->SetSize(child->GetWidth(), child->GetHeight());
  return false;
}

void TWindow::RemoveChild(TWindow* child) {
  if (!child) return;
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it != mChildren.end()) {
    mChildren.erase(it);
    RequestRedraw();
  }
  child->RegisterFullSize(false);
  child->mParent = nullptr;
}

void TWindow::VisitChildren(TWindowSpider& spider, bool backwards) {
  if (mChildren.empty()) return;
  if (!backwards) {
    for (auto it = mChildren.begin(); it != mChildren.end();) {
      TWindow* child = *it;
      ++it;
      if (!spider.Visit(child)) return;
    }
    return;
  }
  for (auto it = std::prev(mChildren.end());;) {
    TWindow* child = *it;
    // Noted before the visit, which may erase this very entry.
    const bool last = it == mChildren.begin();
    const auto next = last ? mChildren.end() : std::prev(it);
    if (!spider.Visit(child) || last) return;
    it = next;
  }
}

void TWindow::FitToChildren() {
  // Starting from the present size means the window only grows: at width 100, a child ending at 60
  // leaves 100.
  GetLargest largest(GetWidth(), GetHeight());
  VisitChildren(largest, false);
  SetSize(largest.right, largest.bottom);
}

void TWindow::ClearChildren() {
  ChildrenDelete visitor(this, TWindowManager::Instance());
  VisitChildren(visitor, false);
}

// --- Flags, identity, lookups ---------------------------------------------------

void TWindow::SetFlags(uint32_t flags) {
  // 0x103 set to 0x800 becomes 0x803: the low byte stays and the visible bit goes.
  mFlags = (mFlags & kClassBits) | (flags & 0xFF00u);
  RequestRedraw();
  TModalWindow* modal = GetEnclosingModal();
  if (modal)
    RegisterFullSize(HasFlag(kFullSize) && GetWidth() == modal->GetWidth() && GetHeight() == modal->GetHeight());
}

void TWindow::SetVisible(bool visible) { SetFlags(visible ? (mFlags | kVisible) : (mFlags & ~kVisible)); }

// Padded with spaces to eight characters, so 26 gives six spaces and "1a"; DoPopModal compares the
// whole string.
TString TWindow::FormatId() const { return TString::Format("%8x", mId); }

TModalWindow* TWindow::GetEnclosingModal() const {
  // Starts at the parent: for a modal window this finds the layer around it, not itself.
  for (TWindow* w = mParent; w; w = w->mParent)
    if (w->HasFlag(kModalLayer)) return dynamic_cast<TModalWindow*>(w);
  return nullptr;
}

bool TWindow::IsVisible() const {
  const TWindow* w = this;
  // Stops at the nearest modal layer, itself included; a chain that ends without one counts as
  // hidden.
  while (!w->HasFlag(kModalLayer)) {
    if (!w->HasFlag(kVisible) || !w->mParent) return false;
    w = w->mParent;
  }
  return w->HasFlag(kVisible);
}

TWindow* TWindow::ChildAt(TPoint p, TWindow* start) {
  auto it = mChildren.begin();
  if (start) {
    it = std::find(mChildren.begin(), mChildren.end(), start);
    if (it == mChildren.end()) return this;
  }
  for (; it != mChildren.end(); ++it) {
    TWindow* child = *it;
    const TRect& r = child->mRect;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom && child->IsVisible()) return child;
  }
  return this;
}

TWindow* TWindow::FindWindowAt(TPoint p, int depth) {
  if (depth == 0) return nullptr;
  TWindow* child = ChildAt(p);
  if (child == this) return this;
  return child->FindWindowAt(child->FromParent(p), depth - 1);
}

TWindow* TWindow::FindChild(const TString& name, int depth) {
  if (mName == name) return this;
  if (depth == 0) return nullptr;
  for (TWindow* child : mChildren)
    if (TWindow* found = child->FindChild(name, depth - 1)) return found;
  return nullptr;
}

// --- Geometry -------------------------------------------------------------------

void TWindow::MoveTo(int x, int y) {
  const int w = GetWidth(), h = GetHeight();
  mRect = TRect(x, y, x + w, y + h);
  RequestRedraw();
}

void TWindow::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  mRect.right = mRect.left + width;
  mRect.bottom = mRect.top + height;
  RequestRedraw();
  // Measured against the root window here; with no manager or root the window is registered as not
  // covering.
  bool covers = false;
  if (HasFlag(kFullSize)) {
    TWindowManager* manager = TWindowManager::Instance();
    const TWindow* root = manager ? manager->GetMainWindow() : nullptr;
    covers = root && width == root->GetWidth() && height == root->GetHeight();
  }
  RegisterFullSize(covers);
}

TRect TWindow::GetScreenRect() const {
  const TPoint origin = LocalToScreen(TPoint(0, 0));
  return TRect(origin.x, origin.y, origin.x + GetWidth(), origin.y + GetHeight());
}

TPoint TWindow::LocalToScreen(TPoint p) const {
  for (const TWindow* w = this; w; w = w->mParent) p = w->ToParent(p);
  return p;
}

TPoint TWindow::ScreenToLocal(TPoint p) const {
  for (const TWindow* w = this; w; w = w->mParent) p = w->FromParent(p);
  return p;
}

void TWindow::RegisterFullSize(bool covers) {
  if (TModalWindow* modal = GetEnclosingModal()) modal->RegisterCovering(this, covers);
}

// --- Style and placement --------------------------------------------------------

void TWindow::OnCreate(const TWindowStyle* style) {
  if (!style) return;
  mName = style->GetString("name", TString());
  ApplyGeometry(style);
}

void TWindow::PostCreate(const TWindowStyle* style) {
  if (!style) return;
  if (style->GetBool("fit", false)) FitToChildren();
  // Second pass: placement that had to wait for a size or for the parent's extent can be settled
  // now.
  ApplyGeometry(style);
}

void TWindow::ApplyGeometry(const TWindowStyle* style) {
  // Numbers are truncated towards zero and kept inside the int range.
  auto read = [style](const char* key, int fallback) {
    const double v = style->GetNumber(key, fallback);
    // Tested before the clamp, which would let it through to an undefined cast.
    if (!(v == v)) return 0;  // not a number
    return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
  };
  ApplyGeometry(read("x", 0), read("y", 0), read("w", GetWidth()), read("h", GetHeight()), read("align", 0));
}

void TWindow::ApplyGeometry(int x, int y, int w, int h, int align) {
  // Tells whether a code may be relative to the parent; against a parent still 0 wide or high the
  // whole placement is put off.
  auto needsExtent = [](int p, int s) { return s < 0 || s > kCenter || p < 0 || p > 40000; };
  if (mParent) {
    if (needsExtent(x, w) && mParent->GetWidth() == 0) return;
    if (needsExtent(y, h) && mParent->GetHeight() == 0) return;
  }
  if ((x > 40000 || x < 0) && w == 0) return;
  if ((y > 40000 || y < 0) && h == 0) return;
  const bool hasParent = mParent != nullptr;
  const int parentWidth = hasParent ? mParent->GetWidth() : 0;
  const int parentHeight = hasParent ? mParent->GetHeight() : 0;
  // Works on local copies, so a failure on either axis leaves the rectangle as it was.
  if (!PlaceAxis(x, w, align & 1, align & 2, hasParent, parentWidth)) return;
  if (!PlaceAxis(y, h, align & 4, align & 8, hasParent, parentHeight)) return;
  // A nonzero edge or size is kept and only zeros are filled in: a left edge of 40 stays when this
  // call works out 60.
  MoveTo(mRect.left != 0 ? mRect.left : x, mRect.top != 0 ? mRect.top : y);
  SetSize(GetWidth() != 0 ? GetWidth() : w, GetHeight() != 0 ? GetHeight() : h);
}

namespace {

// A position code resolved against the parent's extent.
int64_t Resolve(int64_t p, int64_t size, int64_t extent) {
  // With extent 800 and size 200: 30 stays 30, -10 gives 790, 80000 centres at 300, 80010 gives
  // 310, 160000 gives 800 and 159990 gives 790.
  if (p >= 0 && p <= 40000) return p;
  if (p < 0) return extent + p;
  if (p < 106667) return extent / 2 - size / 2 + (p - TWindow::kCenter);
  return extent + (p - TWindow::kMax);
}

// Half the int range, so that adding a size to a position can't overflow.
int ClampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace

bool TWindow::PlaceAxis(int& position, int& size, bool centre, bool far, bool hasParent, int extent) {
  int64_t p = position, s = size;
  if (centre) {
    if (s == 0) return false;
    // The alignment shifts the code before it is resolved: position 100 with size 40 becomes 80
    // centred, or 60 with the far bit.
    p -= s / 2;
  } else if (far) {
    if (s == 0) return false;
    p -= s;
  }
  if (hasParent) {
    const int64_t e = extent;
    if (s >= 0 && s <= kCenter) {
      p = Resolve(p, s, e);
    } else if (s < 0 && s >= -kCenter) {
      // A negative size reaches back from the position: 500 with -200 covers 300 to 500.
      s = -s;
      p = Resolve(p, s, e) - s;
    } else if (s > kCenter && p <= 40000) {
      p = Resolve(p, s, e);
      // The far edge is tied to the parent's: with extent 800, position 100 and size 159980 the
      // result is 680 wide, ending at 780.
      s = s - kMax + e - p;
    } else if (s > kCenter) {
      // Both ends parent-relative: from the resolved position (its own size
      // unknown, taken as 0) to the far anchor.
      p = Resolve(p, 0, e);
      // Position 80000 and size 160000 in extent 800 give 400 to 800.
      s = e + (s - kMax) - p;
    } else {
      // A size below -80000: the window ends at the resolved position and
      // begins at the far anchor the size names.
      const int64_t end = Resolve(p, 0, e);
      p = e + (-s - kMax);
      // Position 700 and size -159400 in extent 800 run from 200 to 700.
      s = end - p;
    }
  }
  // Never an inverted rectangle.
  if (s < 0) s = 0;
  position = ClampInt(p);
  size = ClampInt(s);
  return true;
}

// --- Animation ------------------------------------------------------------------

TWindowAnim* TWindow::GetAnimation() {
  if (mAnim) return mAnim;
  // A modal window animates on its own clock and task list, any other window on those of the layer
  // around it.
  TModalWindow* owner = HasFlag(kModalLayer) ? dynamic_cast<TModalWindow*>(this) : GetEnclosingModal();
  if (!owner) return nullptr;
  mAnim = new TWindowAnim(this, owner, &owner->GetClock());
  owner->AddTask(mAnim);
  return mAnim;
}

void TWindow::StartAnimation(int delay, bool repeat, bool fromNow, bool catchUp) {
  if (TWindowAnim* anim = GetAnimation()) anim->SetTimer(delay, repeat, fromNow, catchUp);
}

void TWindow::DetachAnimation() {
  if (!mAnim) return;
  // The task stays in its list without a window, and GetAnimation can make a new one.
  mAnim->mWindow = nullptr;
  mAnim = nullptr;
}
