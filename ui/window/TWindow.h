// The base of every window of the window tree: a rectangle in the parent's
// coordinates with a name, owned children, a flag word, a serial number and an
// optional animation task. The window manager drives windows through the
// virtual operations below (drawing, input, messages, per-frame updates); the
// layout scripts create them through their class factories and initialise
// them from a style.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <list>

#include "engine/core/TAnimTask.h"
#include "engine/core/TRect.h"
#include "engine/core/TString.h"
#include "ui/window/TMessage.h"

class TModalWindow;
class TWindow;
class TWindowManager;
class TWindowStyle;

struct TPoint {
  int x = 0, y = 0;
  TPoint() = default;
  TPoint(int x_, int y_) : x(x_), y(y_) {}
};

inline bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

// A visitor over a window's children; Visit answers false to stop the walk.
class TWindowSpider {
 public:
  virtual ~TWindowSpider() = default;
  virtual bool Visit(TWindow* window) = 0;
};

// Keeps only the masked flags of every child (and, when recursive, of every
// descendant); each window thereby refreshes its full-size registration.
class TWindowClearFlags : public TWindowSpider {
 public:
  TWindowClearFlags(uint32_t mask, bool recursive) : mMask(mask), mRecursive(recursive) {}
  bool Visit(TWindow* window) override;

 private:
  uint32_t mMask;
  bool mRecursive;
};

// The largest right and bottom edges of the children, starting from a size.
class GetLargest : public TWindowSpider {
 public:
  GetLargest(int width, int height) : right(width), bottom(height) {}
  bool Visit(TWindow* window) override;
  int right, bottom;
};

// Detaches each child from its parent and hands it to the manager's deferred deletion.
class ChildrenDelete : public TWindowSpider {
 public:
  ChildrenDelete(TWindow* parent, TWindowManager* manager) : mParent(parent), mManager(manager) {}
  bool Visit(TWindow* window) override;

 private:
  TWindow* mParent;
  TWindowManager* mManager;
};

// The window's animation: runs the window's Update on the clock of the modal
// window that owns the window's time, while Update answers true.
class TWindowAnim : public TAnimTask {
 public:
  TWindowAnim(TWindow* window, TModalWindow* owner, TClock* clock);
  ~TWindowAnim() override;
  bool OnTimer() override;
  TWindow* GetWindow() const { return mWindow; }
  TModalWindow* GetOwner() const { return mOwner; }

 private:
  friend class TWindow;
  TWindow* mWindow;      // not owned; null once the window is gone
  TModalWindow* mOwner;  // the modal window whose task list holds this task
};

class TWindow {
 public:
  enum Flag : uint32_t {
    kModalLayer = 0x1,   // ends bubbling; skipped by its parent's drawing
    kFocusable = 0x2,    // a left press gives the focus to the nearest such window
    kMarker = 0x4,       // screens and images
    kBeginGroup = 0x8,   // begins a radio-button group
    kVisible = 0x100,
    kFrameMark = 0x400,  // cleared on the whole tree at every drawn frame
    kFullSize = 0x800,   // full-size opaque: hides the modal windows below
    kClassBits = 0xFF,   // never changed by SetFlags
  };
  // Placement codes of the geometry keys.
  static constexpr int kCenter = 80000;
  static constexpr int kMax = 160000;
  enum Align : int {
    kHAlignLeft = 0,
    kHAlignCenter = 1,
    kHAlignRight = 2,
    kVAlignTop = 0,
    kVAlignCenter = 4,
    kVAlignBottom = 8,
  };

  TWindow();
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // The class factory (identity of TWindow, script type "Window").
  static TWindow* Create();
  static TClassId ClassId();

  // Virtual operations. Points are in the window's own coordinates; event
  // operations answer true when they handled the event.
  virtual const char* GetClassName() const { return "TWindow"; }
  virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
  virtual bool OnAttach() { return true; }
  virtual bool Reserved4() { return false; }
  virtual void OnCreate(const TWindowStyle* style);
  virtual void PostCreate(const TWindowStyle* style);
  virtual void Draw() {}
  virtual void PostDraw() {}
  virtual bool AddChild(TWindow* child, bool attach);
  virtual void RemoveChild(TWindow* child);
  virtual void SetScrollPosition(float) {}
  virtual bool OnMessage(TMessage*) { return false; }
  virtual bool Update() { return false; }
  virtual bool OnMouseDown(TPoint) { return false; }
  virtual bool OnMouseButton(TPoint, int) { return false; }
  virtual bool OnMouseUp(TPoint) { return false; }
  virtual bool OnMouseMove(TPoint) { return false; }
  virtual bool OnMouseLeave() { return false; }
  virtual bool Reserved19() { return false; }
  virtual bool OnChar(int) { return false; }
  virtual bool OnKeyDown(int, int) { return false; }
  virtual bool OnKeyUp(int) { return false; }
  virtual bool OnMouseHover(TPoint) { return false; }
  virtual void OnFocus(TWindow*) {}
  virtual void Reserved25(int) {}

  // Geometry. MoveTo, SetSize and SetFlags ask the manager for a redraw.
  const TRect& GetRect() const { return mRect; }
  int GetWidth() const { return mRect.right - mRect.left; }
  int GetHeight() const { return mRect.bottom - mRect.top; }
  void MoveTo(int x, int y);
  // A negative extent counts as 0.
  void SetSize(int width, int height);
  TRect GetScreenRect() const;
  TRect GetLocalRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
  TPoint LocalToScreen(TPoint p) const;
  TPoint ScreenToLocal(TPoint p) const;
  TPoint ToParent(TPoint p) const { return TPoint(p.x + mRect.left, p.y + mRect.top); }
  TPoint FromParent(TPoint p) const { return TPoint(p.x - mRect.left, p.y - mRect.top); }

  // Keeps the class byte; takes bits 8 to 15 from the argument; clears 16 to 31.
  void SetFlags(uint32_t flags);
  uint32_t GetFlags() const { return mFlags; }
  bool HasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
  // Shows or hides the window (the visible bit).
  void SetVisible(bool visible);

  void SetName(const TString& name) { mName = name; }
  const TString& GetName() const { return mName; }
  uint32_t GetId() const { return mId; }
  // The serial number as "%8x".
  TString FormatId() const;

  TWindow* GetParent() const { return mParent; }
  // Front (newest, topmost) first.
  const std::list<TWindow*>& GetChildren() const { return mChildren; }
  TModalWindow* GetEnclosingModal() const;
  bool IsVisible() const;
  // The first visible child from `start` (the front when null) backwards whose
  // rectangle holds the point (this window's coordinates); this window when none.
  TWindow* ChildAt(TPoint p, TWindow* start = nullptr);
  // The deepest window under the point; depth -1 is unlimited. Each level
  // down uses one step of the depth, and a search that runs out of depth over
  // a child answers null: depth 1 finds this window only where no child is.
  TWindow* FindWindowAt(TPoint p, int depth);
  TWindow* FindChild(const TString& name, int depth);
  // The next child is taken before each visit, so a visit may remove the visited child.
  void VisitChildren(TWindowSpider& spider, bool backwards);
  void FitToChildren();
  void ClearChildren();

  // Applies the geometry keys "x", "y", "w", "h" and "align" of a style.
  void ApplyGeometry(const TWindowStyle* style);
  // The same with the numbers given.
  void ApplyGeometry(int x, int y, int w, int h, int align);
  // Places one axis of a position code and a size code against the parent's
  // extent (`hasParent` false: only the alignment applies). `centre` and `far`
  // are that axis's alignment bits. False when the size is 0 and an alignment
  // needs it. The resulting size is never negative.
  static bool PlaceAxis(int& position, int& size, bool centre, bool far, bool hasParent, int extent);

  // Animation: the task is made on first use inside a modal window (null outside one).
  TWindowAnim* GetAnimation();
  TWindowAnim* GetAnimationIfAny() const { return mAnim; }
  void StartAnimation(int delay, bool repeat, bool fromNow, bool catchUp);
  void DetachAnimation();

  // Tells the enclosing modal window whether this window covers it.
  void RegisterFullSize(bool covers);

 protected:
  uint32_t mFlags = kVisible;

 private:
  friend class TWindowAnim;
  void Detach(TWindow* child);

  TWindow* mParent = nullptr;
  std::list<TWindow*> mChildren;
  TRect mRect;
  TString mName;
  uint32_t mId;
  TWindowAnim* mAnim = nullptr;
};
