#pragma once
// Every sound the game plays, synthesized in code on first use and cached. Deterministic: the same
// name always gives the same samples.
//   source->clip = SoundBank::Get("engine");
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class SoundBank {
 public:
  // Null (and one error line) for a name we have no recipe for.
  // Safe to call from a loading thread as well as the game's.
  static std::shared_ptr<AudioClip> Get(const std::string& name);
  static const std::vector<std::string>& Names();
  // Made to repeat without a click at the seam.
  static bool IsLoop(const std::string& name);
  static void Clear();  // drop the cache (tests)
};

}  // namespace engine
