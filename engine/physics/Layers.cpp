/*
 * Keeps one table of 32 layer names for the whole process and turns names into indices and bit
 * masks. The table is filled on first use, and SetLayerName writes into the same one, so later
 * lookups see the new names.
 */
#include <array>

#include "engine/physics/Physics.h"

namespace engine {
namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "CarCollider";
    n[9] = "Traffic";
    n[10] = "Road";
    n[11] = "Character";
    n[12] = "Scenery";
    return n;
  }();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
  // Unnamed slots hold empty strings, so an empty name would otherwise match the first free slot.
  if (name.empty()) return -1;
  auto& n = Names();
  for (int i = 0; i < 32; ++i)
    if (n[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer > 31) return "";
  return Names()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  for (const std::string& s : names) {
    int l = NameToLayer(s);
    // Unknown names add no bit: "Water" with an unknown name gives 1 << 4, which is 16.
    if (l >= 0) mask |= 1 << l;
  }
  return mask;
}

int LayerMask::GetMask(std::initializer_list<std::string> names) {
  return GetMask(std::vector<std::string>(names));
}

void LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer >= 0 && layer <= 31) Names()[static_cast<size_t>(layer)] = name;
}

}  // namespace engine
