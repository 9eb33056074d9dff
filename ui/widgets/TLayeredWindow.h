// A window whose children are sorted into numbered layers, one of which is
// shown at a time. Children added while the current layer is -1 join every
// layer. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/window/TWindow.h"

class TLayeredWindow : public TWindow {
 public:
  static constexpr int kAllLayers = -1;

  explicit TLayeredWindow(uint32_t layerCount);
  ~TLayeredWindow() override = default;

  static TClassId ClassId();
  const char* GetClassName() const override { return "TLayeredWindow"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

  // The child joins the current layer's list, or every list while the layer is -1.
  bool AddChild(TWindow* child, bool attach) override;
  // The child leaves every list.
  void RemoveChild(TWindow* child) override;

  // Shows only the windows of layer `index` (layer 0 for -1) and makes it
  // current; nothing when it is current already. An index beyond the layers
  // hides every child.
  void SelectLayer(int index);
  int GetLayer() const { return mLayer; }
  uint32_t GetLayerCount() const { return static_cast<uint32_t>(mLayers.size()); }
  const std::vector<TWindow*>& GetLayerWindows(uint32_t index) const { return mLayers[index]; }

 private:
  int mLayer = 0;
  std::vector<std::vector<TWindow*>> mLayers;
};
