// The level and town reader: any bytes are read or refused with a message; what is read goes on
// through the checks, the time estimate and the writer, as it does when the game loads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/world/LevelData.h"

namespace {

const game::Town& TheTown() {
  static const game::Town town = [] {
    auto t = game::LoadTown(BUSGAME_SOURCE_DIR "/assets/town/town.json");
    return t ? *t.value : game::Town{};
  }();
  return town;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto level = game::ParseLevel(text, "fuzz");
  if (level) {
    game::ValidateLevel(TheTown(), *level.value);
    game::EstimateTime(*level.value);
    game::DumpJson(game::LevelToJson(*level.value));
  } else if (level.error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  auto town = game::ParseTown(text, "fuzz");
  if (town) {
    game::ValidateTown(*town.value);
    game::DumpJson(game::TownToJson(*town.value));
  }
  return 0;
}
