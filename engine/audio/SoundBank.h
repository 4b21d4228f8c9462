#pragma once
// Every sound the game plays, synthesized in code and cached. Deterministic: the same name always
// gives the same samples. The build writes every sound once into a pack file (render_sounds
// --pack), stamped with a key of the recipes it was made from; a game whose recipes match reads its
// sounds from there instead of synthesizing them at every start, and falls back to synthesis when
// the pack is missing, unreadable or made from other recipes.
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
  static void Clear();  // drop the cache and forget the pack (tests)

  // Synthesizes every sound and writes the pack; false when the file cannot be written.
  static bool WritePack(const std::string& path);
  // The pack the game reads: BUSGAME_SOUNDS when set (empty: none), else the build's own.
  static std::string PackPath();
  // Key of the recipes compiled into this program; a pack made from other recipes is ignored.
  static const char* RecipesKey();
  // How many sounds came from the pack since the last Clear (tests, benchmarks).
  static int LoadedFromPack();
};

}  // namespace engine
