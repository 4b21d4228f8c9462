// The varying cast: hidden first, then one of four combinations, drawn 3 : 2 : 2 : 3.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/core/randomselection.h"

using namespace engine;

// Draws the cast 4000 times over eight bare objects and files each result under one of four
// allowed sets of names, so a mix outside them stops the test at once and the shares are judged at
// the end.
TEST(RandomSelection, CombinationsComeInTheirRatio) {
  Engine::Reset();
  GameObject* holder = GameObject::Create("Cast");
  auto* rs = holder->AddComponent<game::randomselection>();
  const char* names[8] = {"G1", "G2", "B1", "B2", "sitchar1", "sitchar2", "sitchar3", "sitchar4"};
  GameObject* objs[8];
  for (int i = 0; i < 8; ++i) objs[i] = GameObject::Create(names[i]);
  rs->G1 = objs[0];
  rs->G2 = objs[1];
  rs->B1 = objs[2];
  rs->B2 = objs[3];
  rs->sitchar1 = objs[4];
  rs->sitchar2 = objs[5];
  rs->sitchar3 = objs[6];
  rs->sitchar4 = objs[7];
  const std::set<std::string> allowed[4] = {{"G1", "B1", "sitchar1", "sitchar3"},
                                            {"G2", "B2", "sitchar1", "sitchar4"},
                                            {"G1", "B2", "sitchar2", "sitchar4"},
                                            {"B1", "B2", "sitchar3", "sitchar4"}};
  std::map<int, int> counts;
  const int runs = 4000;
  for (int seed = 0; seed < runs; ++seed) {
    // A fixed seed per run, 1 for the first and 7920 for the second, makes the counts the same on
    // every execution.
    Random::InitState(static_cast<uint64_t>(seed) * 7919u + 1u);
    for (GameObject* g : objs) g->SetActive(true);  // the scene's state before the draw
    rs->Awake();
    std::set<std::string> shown;
    for (GameObject* g : objs)
      if (g->activeSelf()) shown.insert(g->name);
    int which = -1;
    for (int k = 0; k < 4; ++k)
      if (shown == allowed[k]) which = k;
    ASSERT_NE(which, -1) << "seed " << seed << " showed " << shown.size() << " figures";
    ++counts[which];
  }
  // Shares of 3, 2, 2 and 3 in ten. The tolerance of 0.025 is 100 runs in 4000, so combination 0
  // may come up 1100 to 1300 times.
  const double expected[4] = {0.3, 0.2, 0.2, 0.3};
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(static_cast<double>(counts[k]) / runs, expected[k], 0.025) << "combination " << k;
  Engine::Reset();
}
