// --record: a session played in a window (here a synthetic one: a window that feeds a player's
// pointer, finger, keys, stick and tilt at uneven frame times) is written as an input script, and
// the headless replay of that script with the recorded seed ends with the very same store.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Runner.h"
#include "app/Script.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"

using namespace engine;

namespace {

// Folds everything it reads each frame into the store, so any difference in input, timing or
// randomness between two runs shows in the saved numbers.
class Sponge : public Behaviour {
  BUSGAME_COMPONENT(Sponge)
 public:
  double sum = 0.0;
  void Update() override {
    double v = Time::deltaTime * (1.0 + Input::touchCount());
    if (Input::GetMouseButtonDown(0)) v += 1.0 + Input::mousePosition().x * 1e-3;
    if (Input::GetMouseButton(0)) v += Input::mousePosition().y * 1e-4;
    for (const Touch& t : Input::touches()) v += t.position.x * 1e-5 + t.fingerId;
    if (Input::GetKey(KeyCode::UpArrow)) v += 0.5;
    v += Input::GetAxis("Horizontal") * 0.25 + Input::acceleration().x * 0.125;
    v += Random::value() * 1e-3;
    sum = std::fmod(sum * 1.000001 + v, 1e6);
    PlayerPrefs::SetFloat("Sum", static_cast<float>(sum));
    PlayerPrefs::SetInt("Frames", Time::frameCount);
  }
};

std::vector<SceneDefinition> Scenes() {
  return {{"Sponge", [](Scene&, const std::shared_ptr<void>&) { GameObject::Create("sponge")->AddComponent<Sponge>(); },
           nullptr, nullptr}};
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("busgame_record_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Log::SetEcho(false);
    Input::Reset();
  }
  void TearDown() override {
    Log::SetEcho(true);
    std::filesystem::remove_all(dir);
  }
  nlohmann::json StoreOf(const std::string& name) {
    std::ifstream in(dir / name);
    return nlohmann::json::parse(in);
  }
  std::filesystem::path dir;
};

TEST_F(Recording, ReplayOfAWindowedSessionEndsWithTheSameStore) {
  // The player's window: uneven frame times, and a hand on the mouse, a finger, the keys, a stick.
  long pumped = 0;
  app::RunHooks window;
  window.openWindow = [](const app::Options&) { return true; };
  window.waitFrame = [&] { return 0.04 + 0.013 * std::fabs(std::sin(pumped * 0.7)); };
  window.pumpEvents = [&] {
    long f = pumped++;
    Vector2 p{100.f + 3.3f * static_cast<float>(f), 200.f + 1.7f * std::sin(static_cast<float>(f))};
    if (f % 17 == 3) Input::FeedPointer(true, p);
    if (f % 17 >= 4 && f % 17 <= 8) Input::FeedPointerMove(p);
    if (f % 17 == 9) Input::FeedPointer(false, p);
    if (f % 23 == 5) Input::FeedTouch(2, TouchPhase::Began, p * 0.7f);
    if (f % 23 == 6) Input::FeedTouch(2, TouchPhase::Moved, p * 0.71f);
    if (f % 23 == 7) Input::FeedTouch(2, TouchPhase::Ended, p * 0.71f);
    if (f % 31 == 10) Input::FeedKey(KeyCode::UpArrow, true);
    if (f % 31 == 20) Input::FeedKey(KeyCode::UpArrow, false);
    if (f % 13 == 0) Input::FeedAxis("Horizontal", std::sin(static_cast<float>(f) * 0.3f));
    if (f % 29 == 0) Input::FeedAcceleration({0.1f * static_cast<float>(f % 7), 0.f, -1.f});
    return true;
  };
  app::Options played;
  played.saveDir = (dir / "played").string();
  played.frames = 300;
  played.record = (dir / "session.jsonl").string();
  played.dumpStore = (dir / "played.json").string();
  ASSERT_EQ(app::Run(played, Scenes(), window), 0);

  // The script: a seed to start with, frame times, the inputs, an end.
  std::ifstream in(dir / "session.jsonl");
  std::stringstream text;
  text << in.rdbuf();
  app::Script script;
  std::string error;
  ASSERT_TRUE(script.Parse(text.str(), error)) << error;
  EXPECT_TRUE(script.recorded());
  EXPECT_TRUE(script.recordedSeed().has_value());
  EXPECT_EQ(script.endFrame(), 300);
  for (const char* kind : {"\"press\"", "\"release\"", "\"move\"", "\"touch\"", "\"key\":\"up_down\"", "\"axis\"",
                           "\"tilt\"", "\"dt\""})
    EXPECT_NE(text.str().find(kind), std::string::npos) << kind;

  Input::Reset();
  app::Options replay;
  replay.headless = true;
  replay.saveDir = (dir / "replay").string();
  replay.script = (dir / "session.jsonl").string();
  replay.dumpStore = (dir / "replay.json").string();
  ASSERT_EQ(app::Run(replay, Scenes(), {}), 0);
  nlohmann::json a = StoreOf("played.json"), b = StoreOf("replay.json");
  EXPECT_EQ(a["Frames"], 299);
  EXPECT_EQ(a, b);

  // The same script with another seed (or without its frame times) is another session.
  Input::Reset();
  replay.seed = 12345;
  replay.dumpStore = (dir / "other.json").string();
  ASSERT_EQ(app::Run(replay, Scenes(), {}), 0);
  EXPECT_NE(StoreOf("other.json")["Sum"], a["Sum"]);
}

}  // namespace
