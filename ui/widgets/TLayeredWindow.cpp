/*
 * Files children into lists by the layer that is current at AddChild, and shows one list at a time
 * by clearing and setting the children's visible flags.
 */
#include "ui/widgets/TLayeredWindow.h"

#include <algorithm>

#include "ui/window/TWindowManager.h"

TLayeredWindow::TLayeredWindow(uint32_t layerCount) : mLayers(layerCount) {}

TClassId TLayeredWindow::ClassId() {
  static const char id = 0;
  return &id;
}

bool TLayeredWindow::AddChild(TWindow* child, bool attach) {
  if (!TWindow::AddChild(child, attach)) return false;
  for (size_t i = 0; i < mLayers.size(); ++i) {
    if (mLayer != kAllLayers && static_cast<size_t>(mLayer) != i) continue;
    auto& list = mLayers[i];
    if (std::find(list.begin(), list.end(), child) == list.end()) list.push_back(child);
  }
  return true;
}

void TLayeredWindow::RemoveChild(TWindow* child) {
  TWindow::RemoveChild(child);
  // Drops the pointer from the lists so that SelectLayer cannot touch a window that has left.
  for (auto& list : mLayers) list.erase(std::remove(list.begin(), list.end(), child), list.end());
}

void TLayeredWindow::SelectLayer(int index) {
  if (index == mLayer) return;
  mLayer = index;
  // Hides first and shows second, because a child can be in several layers. A child hidden by
  // other means reappears when its layer is selected.
  for (TWindow* child : GetChildren()) child->SetFlags(child->GetFlags() & ~kVisible);
  const int shown = index == kAllLayers ? 0 : index;
  if (shown >= 0 && static_cast<size_t>(shown) < mLayers.size())
    for (TWindow* window : mLayers[shown]) window->SetFlags(window->GetFlags() | kVisible);
  if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}
