#pragma once
// Every model the game ships, by file name under assets/models: the ten catalogue buses and the
// five kinds of town car, the child and the adult, the
// crossing's train, the signal head and the crossing post.
#include <string>
#include <vector>

#include "engine/render/Model.h"

namespace modelgen {

struct Generated {
  std::string file;  // "bus01.gltf"; its buffer goes beside it as "bus01.bin"
  engine::Model model;
};

std::vector<Generated> GenerateAll();

// Writes every model into `dir` (assets/models), or with `check` compares what is there with what
// would be written; prints each file that differs. False on any difference or failure.
bool WriteOrCheck(const std::string& dir, bool check);

}  // namespace modelgen
