/*
 * Builds every model in memory and either saves the set into a folder or checks a folder against
 * it. GenerateAll pairs each file name with its finished model, and WriteOrCheck saves those
 * pairs, going on after a failure so that one run reports them all. A check saves to a scratch
 * folder first and compares bytes, so the same input must give the same files each time.
 */
#include "tools/modelgen/Generate.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/BusModels.h"
#include "tools/modelgen/BusModel.h"
#include "tools/modelgen/CarModel.h"
#include "tools/modelgen/FigureModel.h"
#include "tools/modelgen/SignalModel.h"
#include "tools/modelgen/TrainModel.h"
#include "game/world/Figures.h"
#include "game/scenes/LevelTraffic.h"
#include "game/world/LevelData.h"

namespace modelgen {

namespace fs = std::filesystem;

std::vector<Generated> GenerateAll() {
  std::vector<Generated> out;
  const auto& cat = game::BusCatalogue();
  for (size_t i = 0; i < cat.size(); ++i) {
    const std::string file = game::BusModelFile(static_cast<int>(i));
    // The file is looked up by the index from 0, while the model's name counts from 1: index 0 is
    // "Bus1".
    out.push_back({file, BuildBusModel(cat[i], "Bus" + std::to_string(i + 1))});
  }
  for (const game::CarKind& k : game::CarKinds()) out.push_back({game::TrafficCarModelFile(k), BuildCarModel(k)});
  for (bool child : {true, false}) out.push_back({game::FigureModelFile(child), BuildFigureModel(child)});
  out.push_back({"train.gltf", BuildTrainModel()});
  out.push_back({"signals.gltf", BuildSignalModel()});
  return out;
}

namespace {
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // A file that cannot be read gives this marker, so that it does not compare equal to an empty
  // one.
  return in ? ss.str() : std::string("\x01missing");
}
}  // namespace

bool WriteOrCheck(const std::string& dir, bool check) {
  // The process id keeps two checks running at once out of each other's folder.
  const fs::path target = check ? fs::temp_directory_path() / ("busgame-modelgen-" + std::to_string(::getpid())) : fs::path(dir);
  std::error_code ec;
  fs::create_directories(target, ec);
  bool ok = true;
  for (const Generated& g : GenerateAll()) {
    std::string error;
    const fs::path path = target / g.file;
    if (!g.model.Save(path.string(), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ok = false;
      continue;
    }
    if (!check) continue;
    for (const fs::path& made : {path, fs::path(path).replace_extension(".bin")}) {
      if (Slurp(made) != Slurp(fs::path(dir) / made.filename())) {
        std::fprintf(stderr, "differs: %s\n", (fs::path(dir) / made.filename()).string().c_str());
        ok = false;
      }
    }
  }
  if (check) fs::remove_all(target, ec);
  return ok;
}

}  // namespace modelgen
