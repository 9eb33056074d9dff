// Board objects: walls (triangle strips that may slide or turn), black holes,
// teleports and the flashes a teleport leaves. The field applies them to the
// balls (Collisions.cpp); these types only hold their own state and motion.
#pragma once

#include <vector>

#include "engine/core/TVec.h"

enum WallMotion : int {
  kWallFixed = 0,
  kWallLeft = 1,
  kWallRight = 2,
  kWallUp = 3,
  kWallDown = 4,
  kWallTurnCw = 5,   // +0.01 rad per step about the centre
  kWallTurnCcw = 6,  // -0.01 rad
};

// A wall's points form a strip: it covers the triangles (k, k+1, k+2). Its
// outline is the edge 0-1, the edge N-1 to N-2 and the edges between every
// point and the one two further on.
class Wall {
 public:
  Wall(int style, int motion) : mMotion(motion), mStyle(style) {}

  void AddPoint(const TVec2& point);
  void Update();
  // Drawn by the field drawing (game/playdraw).
  void Draw(float alpha) const;
  void DrawEdge(const TVec2& from, const TVec2& to) const;

  int EdgeCount() const { return mPoints.size() < 2 ? 0 : static_cast<int>(mPoints.size()); }
  // Outline edge e (0 .. EdgeCount()-1) as its two end points.
  void Edge(int e, TVec2* from, TVec2* to) const;
  // Box of all points (kept current by AddPoint and Update).
  const TVec2& BoxMin() const { return mMin; }
  const TVec2& BoxMax() const { return mMax; }

  std::vector<TVec2> mPoints;
  int mMotion = kWallFixed;
  TVec2 mCentre;
  int mFar = 0;   // largest x (motions 1, 2) or y (3, 4)
  int mNear = 0;  // smallest likewise
  int mStyle = 0;

 private:
  void UpdateBox();
  TVec2 mMin, mMax;
};

class BlackHole {
 public:
  BlackHole(const TVec2& centre, float radius, int spin);
  void Update();
  void Draw() const;

  TVec2 mCentre;
  float mRadius = 0;
  float mAngle = 0;  // drawing only
  int mSpin = 0;     // 1: the swirl turns with growing angle
};

class Teleport {
 public:
  Teleport(const TVec2& centre, float size);
  void Update();
  void Draw() const;

  TVec2 mCentre;
  float mSize = 0;  // capture radius
  float mAngle = 0;
};

class TeleportFlash {
 public:
  TeleportFlash(const TVec2& position, float size) : mSize(size), mPosition(position) {}
  void Update();
  void Draw() const;

  float mProgress = 0;
  float mSize = 0;
  TVec2 mPosition;
  bool mFinished = false;
};
