#pragma once
// People of the levels as models: a child (with a school bag) and an adult, each with separate
// parts hung from their joints so the game can swing them without a skeleton. The nodes:
//   Torso (at the hips) > Neck, Head > Hair, Face; ArmL/ArmR (at the shoulders) > HandL/HandR;
//   Backpack (the child's); LegL/LegR (at the hips) > ShoeL/ShoeR.
// Their materials are named after what they cover ("Shirt", "Skin", "Trousers", "Hair") so each
// figure can wear its own colours; "Shoes", "Eyes" and "Bag" keep theirs.
#include "engine/render/Model.h"

namespace modelgen {

engine::Model BuildFigureModel(bool child);

}  // namespace modelgen
