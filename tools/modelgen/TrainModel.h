#pragma once
// The crossing's train: a locomotive with a sloping cab nose and a carriage with its window band,
// doors and bogies, each a node ("Locomotive", "Carriage") whose front is at z = 0 and which runs
// back along -z (16 m and 18 m), standing on the rails at y = 0.
#include "engine/render/Model.h"

namespace modelgen {

engine::Model BuildTrainModel();

}  // namespace modelgen
