// The town as built: data read off the loading thread with progress, static renderers in few
// materials, colliders under the roads, pavements and buildings, textures that look their part.
#include "tests/world/WorldFixture.h"

#include <set>

#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/scenes/TownTextures.h"

using namespace engine;

TEST(TownPreload, ReportsRisingProgressAndNeedsNoWindow) {
  std::vector<float> seen;
  auto data = game::PreloadLevelWorld(std::string(BUSGAME_SOURCE_DIR) + "/assets", [&](float f) { seen.push_back(f); });
  ASSERT_TRUE(data->ok) << data->error;
  ASSERT_GE(seen.size(), 10u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_FLOAT_EQ(seen.back(), 1.f);
  EXPECT_EQ(data->levels.size(), 30u);
  for (size_t i = 0; i < data->levels.size(); ++i) EXPECT_EQ(data->levels[i].number, static_cast<int>(i) + 1);
  EXPECT_TRUE(data->freeRide.freeRide);
  std::set<int> mats;
  for (const auto& p : data->pieces) {
    mats.insert(p.material);
    EXPECT_EQ(p.mesh->vertices.size(), p.mesh->colors.size());
    EXPECT_EQ(p.mesh->vertices.size(), p.mesh->uv.size());
  }
  // Every town material is used; the bays are painted per level, not in the town.
  EXPECT_EQ(mats.size(), static_cast<size_t>(game::kTownMatCount) - 1);
  EXPECT_EQ(mats.count(game::kMatBay), 0u);
}

TEST(TownPreload, UnderAHeadlessRendererOnlyTheCollidersAreMade) {
  const std::string assets = std::string(BUSGAME_SOURCE_DIR) + "/assets";
  auto drawn = game::PreloadLevelWorld(assets, {}, game::WorldPick::Career(1));
  engine::Renderer::Install(nullptr);
  auto headless = game::PreloadLevelWorld(assets, {}, game::WorldPick::Career(1));
  engine::Renderer::Uninstall();
  ASSERT_TRUE(drawn->ok && headless->ok);
  EXPECT_FALSE(drawn->pieces.empty());
  EXPECT_TRUE(headless->pieces.empty());
  // The colliders are the same, in the same order: the game plays the same.
  ASSERT_EQ(headless->solids.size(), drawn->solids.size());
  for (size_t i = 0; i < drawn->solids.size(); ++i) {
    EXPECT_EQ(headless->solids[i].name, drawn->solids[i].name);
    EXPECT_EQ(headless->solids[i].centre, drawn->solids[i].centre);
    EXPECT_EQ(headless->solids[i].size, drawn->solids[i].size);
    EXPECT_EQ(headless->solids[i].yaw, drawn->solids[i].yaw);
  }
  ASSERT_EQ(headless->kerbs.size(), drawn->kerbs.size());
  for (size_t i = 0; i < drawn->kerbs.size(); ++i) {
    EXPECT_EQ(headless->kerbs[i].vertices, drawn->kerbs[i].vertices);
    EXPECT_EQ(headless->kerbs[i].indices, drawn->kerbs[i].indices);
  }
  EXPECT_EQ(headless->groundMin, drawn->groundMin);
  EXPECT_EQ(headless->groundMax, drawn->groundMax);
}

TEST(TownPreload, MissingDataFailsWithAReason) {
  auto data = game::PreloadLevelWorld("/nonexistent", {});
  EXPECT_FALSE(data->ok);
  EXPECT_FALSE(data->error.empty());
}

TEST(TownTextures, ThemePicturesLookTheirPart) {
  struct Row {
    const char* name;
    float minR, maxR, minG, maxG, minB, maxB;
  };
  const Row rows[] = {
      {"road_normal", 0.15f, 0.35f, 0.15f, 0.35f, 0.15f, 0.37f},      // dark grey asphalt
      {"road_snow", 0.65f, 1.f, 0.65f, 1.f, 0.7f, 1.f},               // packed snow
      {"road_county", 0.4f, 0.65f, 0.33f, 0.58f, 0.25f, 0.48f},       // brown gravel
      {"ground_normal", 0.15f, 0.4f, 0.35f, 0.65f, 0.1f, 0.3f},       // green grass
      {"ground_snow", 0.8f, 1.f, 0.8f, 1.f, 0.85f, 1.f},
      {"pavement_normal", 0.5f, 0.75f, 0.5f, 0.75f, 0.5f, 0.75f},
  };
  for (const Row& r : rows) {
    auto t = game::MakeTownTexture(r.name);
    float cr, cg, cb;
    game::MeanColour(*t, cr, cg, cb);
    EXPECT_TRUE(cr >= r.minR && cr <= r.maxR && cg >= r.minG && cg <= r.maxG && cb >= r.minB && cb <= r.maxB)
        << r.name << " mean " << cr << "," << cg << "," << cb;
    // Not a flat colour: asphalt and grass carry noise.
    const auto& px = t->pixels();
    int lo = 255, hi = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      lo = std::min<int>(lo, px[i + 1]);
      hi = std::max<int>(hi, px[i + 1]);
    }
    EXPECT_GT(hi - lo, 10) << r.name;
  }
}

TEST_F(WorldFixture, TownIsStaticInFewMaterialsAndSolidWhereItShouldBe) {
  SetPref("SelectLevel", 1);
  Load();
  std::set<const Material*> staticMats;
  int statics = 0;
  for (MeshRenderer* r : MeshRenderer::All())
    if (r->isStatic && r->visible()) {
      ++statics;
      staticMats.insert(r->material().get());
    }
  EXPECT_GT(statics, 100);
  EXPECT_LE(staticMats.size(), 14u) << "the static world batches into a handful of materials";
  Physics::SyncTransforms();
  RaycastHit hit;
  // A road centre: the ground under the wheels at 0.
  const game::Road& road = Data()->town.roads[0];
  Vector3 mid = (road.points.front() + road.points.back()) * 0.5f;
  ASSERT_TRUE(Physics::Raycast(mid + Vector3(0, 5, 0), Vec::down, 20.f, hit));
  EXPECT_NEAR(hit.point.y, 0.f, 0.02f);
  // Beside it, the pavement's top a kerb higher.
  float side = Data()->town.road.halfWidth() + 1.5f;
  Vector3 d = Vec::Normalized(road.points.back() - road.points.front());
  Vector3 pave = mid + Vector3(d.z, 0, -d.x) * side;
  ASSERT_TRUE(Physics::Raycast(pave + Vector3(0, 5, 0), Vec::down, 20.f, hit));
  EXPECT_NEAR(hit.point.y, 0.15f, 0.02f);
  // A building stops a ray at its roof.
  const game::Building& b = Data()->town.buildings[0];
  ASSERT_TRUE(Physics::Raycast(b.centre + Vector3(0, 60, 0), Vec::down, 100.f, hit));
  EXPECT_NEAR(hit.point.y, b.size.y, 0.05f);
}

TEST(TownPreload, PiecesThatLetTheirArraysGoAreMadeAgainTheSame) {
  const std::string assets = std::string(BUSGAME_SOURCE_DIR) + "/assets";
  auto data = game::PreloadLevelWorld(assets, {}, game::WorldPick::Career(30));
  ASSERT_TRUE(data->ok);
  ASSERT_FALSE(data->pieces.empty());
  std::vector<engine::Mesh> before;
  for (const game::TownPiece& p : data->pieces) before.push_back(*p.mesh);
  // Every piece lets go (as after the renderer's merge); one asking again makes the town anew,
  // and the others take theirs from that.
  for (const game::TownPiece& p : data->pieces) ASSERT_TRUE(p.mesh->ReleaseArrays()) << p.mesh->name;
  for (size_t i = 0; i < data->pieces.size(); ++i) {
    engine::Mesh& m = *data->pieces[i].mesh;
    ASSERT_TRUE(m.Restore()) << m.name;
    EXPECT_EQ(m.vertices, before[i].vertices) << m.name;
    EXPECT_EQ(m.normals, before[i].normals) << m.name;
    EXPECT_EQ(m.uv, before[i].uv) << m.name;
    EXPECT_EQ(m.colors, before[i].colors) << m.name;
    EXPECT_EQ(m.triangles, before[i].triangles) << m.name;
    EXPECT_EQ(m.parts.size(), before[i].parts.size()) << m.name;
    EXPECT_EQ(m.version(), before[i].version()) << m.name;
  }
  // And again, in the other order, after a second merge.
  for (const game::TownPiece& p : data->pieces) ASSERT_TRUE(p.mesh->ReleaseArrays());
  for (size_t i = data->pieces.size(); i-- > 0;) {
    engine::Mesh& m = *data->pieces[i].mesh;
    ASSERT_TRUE(m.Restore());
    EXPECT_EQ(m.vertices, before[i].vertices) << m.name;
    EXPECT_EQ(m.triangles, before[i].triangles) << m.name;
  }
}
