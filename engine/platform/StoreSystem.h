#pragma once
// Commits the frame's store writes to the save file in one transaction at the end of every frame.
#include "engine/core/Engine.h"

namespace engine {

class StoreSystem : public EngineSystem {
 public:
  static StoreSystem& Get();
  void EndFrame() override;
  int order() const override { return 1000; }  // after everything else that may write this frame
};

}  // namespace engine
