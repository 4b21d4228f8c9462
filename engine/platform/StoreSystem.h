#pragma once
// Commits the store's writes to the save file at the end of a frame, but only when it is worth it:
//   - on any frame that changed a key other than the per-frame ones (by default "Time", which the
//     level writes every frame as its clock runs down);
//   - at every scene change (when a scene starts unloading);
//   - and otherwise at least once every kMaxCommitInterval (1 s) of unscaled time while per-frame
//     keys are pending.
// Pause and exit are covered too: pausing writes "Pause", and the runner commits on the way out.
// So a kill loses at most the last second of the per-frame keys and nothing else; the file itself
// is never left half-written (each commit is one transaction).
#include <set>
#include <string>

#include "engine/core/Engine.h"

namespace engine {

class StoreSystem : public EngineSystem {
 public:
  static constexpr double kMaxCommitInterval = 1.0;  // seconds of unscaled time

  static StoreSystem& Get();
  void EndFrame() override;
  void OnSceneUnloading(Scene& scene) override;
  int order() const override { return 1000; }  // after everything else that may write this frame

  // Keys written so often that they alone never force a commit.
  void SetPerFrameKeys(std::set<std::string> keys) { perFrame_ = std::move(keys); }
  const std::set<std::string>& PerFrameKeys() const { return perFrame_; }
  // Forgets the time since the last commit (tests, a new run).
  void Reset() { sinceCommit_ = 0.0; }

 private:
  std::set<std::string> perFrame_{"Time"};
  double sinceCommit_ = 0.0;
};

}  // namespace engine
