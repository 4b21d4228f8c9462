/*
 * At each frame's end, commits when a pending key is not per-frame or enough time has gathered; a
 * scene unload commits at once.
 */
#include "engine/platform/StoreSystem.h"

#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"

namespace engine {

StoreSystem& StoreSystem::Get() {
  static StoreSystem s;
  return s;
}

void StoreSystem::EndFrame() {
  PersistentStore& store = PlayerPrefs::Store();
  if (store.PendingCount() == 0) {
    sinceCommit_ = 0.0;
    return;
  }
  sinceCommit_ += Time::unscaledDeltaTime;
  if (store.HasPendingExcept(perFrame_) || sinceCommit_ >= kMaxCommitInterval) {
    store.Commit();
    // A failed commit leaves keys pending and the timer as it is, so the next frame tries again.
    if (store.PendingCount() == 0) sinceCommit_ = 0.0;
  }
}

void StoreSystem::OnSceneUnloading(Scene&) {
  PlayerPrefs::Store().Commit();
  if (PlayerPrefs::Store().PendingCount() == 0) sinceCommit_ = 0.0;
}

}  // namespace engine
