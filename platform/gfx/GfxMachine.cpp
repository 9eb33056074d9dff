/*
 * Holds the process-wide state of the simulated adapter: its profile, queued faults, video memory
 * in use, known surfaces and present targets, all guarded by one mutex. Display calls ask
 * TakeFault whether they should fail, surfaces reserve memory before they are built and release it
 * when destroyed, and presenting looks up a target by window. Surfaces are held weakly, so
 * registration does not keep them alive. The mutex is not recursive, so code that may call back
 * into the machine has to run after it is released.
 */
#include "platform/gfx/GfxMachine.h"

#include <algorithm>

#include "platform/gfx/GfxSurface.h"

namespace gfx {

std::vector<GfxDisplayMode> GfxAdapterProfile::DefaultModes() {
  std::vector<GfxDisplayMode> modes;
  // Depth is the outer loop, so the five 16-bit modes come before the five 32-bit ones.
  for (int bpp : {16, 32})
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}})
      modes.push_back({w, h, bpp});
  return modes;
}

GfxMachine::GfxMachine() = default;

GfxMachine& GfxMachine::Get() {
  static GfxMachine machine;
  return machine;
}

void GfxMachine::SetProfile(const GfxAdapterProfile& profile) {
  std::lock_guard lock(mMutex);
  mProfile = profile;
}

// Returns a copy taken under the lock, so a caller works on a consistent snapshot and must ask
// again to see a later SetProfile.
GfxAdapterProfile GfxMachine::Profile() const {
  std::lock_guard lock(mMutex);
  return mProfile;
}

void GfxMachine::InjectFault(GfxCall call, GfxResult result, int skip, int count) {
  std::lock_guard lock(mMutex);
  mFaults.push_back({call, result, skip, count});
}

void GfxMachine::ClearFaults() {
  std::lock_guard lock(mMutex);
  mFaults.clear();
}

GfxResult GfxMachine::TakeFault(GfxCall call) {
  std::lock_guard lock(mMutex);
  for (auto it = mFaults.begin(); it != mFaults.end(); ++it) {
    // Only the first queued entry for the call is considered. With skip 2 and count 1, two calls
    // succeed, the third gets the result and the entry is erased. A second entry for the same call
    // starts counting its own skip after that.
    if (it->call != call) continue;
    if (it->skip > 0) {
      --it->skip;
      return S_OK;
    }
    const GfxResult r = it->result;
    if (--it->count <= 0) mFaults.erase(it);
    return r;
  }
  return S_OK;
}

uint64_t GfxMachine::VideoMemoryTotal() const {
  std::lock_guard lock(mMutex);
  return mProfile.videoMemoryTotal;
}

uint64_t GfxMachine::VideoMemoryFree() const {
  std::lock_guard lock(mMutex);
  // Usage can exceed the total after SetProfile picks a smaller adapter: 200 MB used of 128 MB
  // reports 0 instead of wrapping around.
  return mProfile.videoMemoryTotal > mVideoMemoryUsed ? mProfile.videoMemoryTotal - mVideoMemoryUsed : 0;
}

// Test and addition share one lock, so two threads cannot both claim the last free bytes. A
// refused request changes nothing.
bool GfxMachine::ReserveVideoMemory(uint64_t bytes) {
  std::lock_guard lock(mMutex);
  if (mVideoMemoryUsed + bytes > mProfile.videoMemoryTotal) return false;
  mVideoMemoryUsed += bytes;
  return true;
}

void GfxMachine::ReleaseVideoMemory(uint64_t bytes) {
  std::lock_guard lock(mMutex);
  mVideoMemoryUsed -= std::min(bytes, mVideoMemoryUsed);
}

void GfxMachine::RegisterSurface(const std::shared_ptr<GfxSurface>& surface) {
  std::lock_guard lock(mMutex);
  // Expired entries are swept at each registration, which keeps the list from growing as surfaces
  // come and go.
  std::erase_if(mSurfaces, [](const std::weak_ptr<GfxSurface>& w) { return w.expired(); });
  mSurfaces.push_back(surface);
}

void GfxMachine::LoseAllSurfaces() {
  // Declared outside the locked block on purpose. These references may turn out to be the last
  // ones, and the surface destructor calls ReleaseVideoMemory, which would deadlock if it ran
  // while the mutex was held.
  std::vector<std::shared_ptr<GfxSurface>> live;
  {
    std::lock_guard lock(mMutex);
    for (auto& w : mSurfaces)
      if (auto s = w.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live)
    if (!(s->Caps() & DDSCAPS_SYSTEMMEMORY)) s->MarkLost();
}

void GfxMachine::RestoreAllSurfaces() {
  std::vector<std::shared_ptr<GfxSurface>> live;
  {
    std::lock_guard lock(mMutex);
    for (auto& w : mSurfaces)
      if (auto s = w.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) s->Restore();
}

void GfxMachine::SetPresentTarget(uintptr_t window, GfxPresentTarget* target) {
  std::lock_guard lock(mMutex);
  // Erasing first keeps at most one target per window and also serves as the removal when target
  // is null.
  std::erase_if(mTargets, [&](const auto& p) { return p.first == window; });
  if (target) mTargets.emplace_back(window, target);
}

GfxPresentTarget* GfxMachine::PresentTarget(uintptr_t window) const {
  std::lock_guard lock(mMutex);
  for (const auto& [w, t] : mTargets)
    if (w == window) return t;
  return nullptr;
}

void GfxMachine::Reset() {
  // Memory in use and the surface list are left alone, because surviving surfaces still subtract
  // their share when they are destroyed.
  std::lock_guard lock(mMutex);
  mProfile = GfxAdapterProfile{};
  mFaults.clear();
  mTargets.clear();
}

}  // namespace gfx
