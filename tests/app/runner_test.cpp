// The headless runner with input scripts, against a small scene of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Runner.h"
#include "app/Script.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"

using namespace engine;

namespace {

// A square button in the middle of the screen that counts presses and releases.
class PadButton : public Behaviour {
  BUSGAME_COMPONENT(PadButton)
 public:
  static std::vector<std::string> events;
  bool GetScreenRect(Rect& out) const override {
    out = {600, 360, 80, 80};
    return true;
  }
  void Update() override {
    if (Input::GetMouseButtonDown(0)) {
      Rect r;
      GetScreenRect(r);
      events.push_back((r.Contains(Input::mousePosition()) ? "down@" : "miss@") + std::to_string(Time::frameCount));
    }
    if (Input::GetMouseButtonUp(0)) events.push_back("up@" + std::to_string(Time::frameCount));
    for (auto& t : Input::touches())
      if (t.fingerId == 3 && t.phase == TouchPhase::Began) events.push_back("touch3@" + std::to_string(Time::frameCount));
  }
  void Bump(int by) {
    PlayerPrefs::SetInt("Bumps", PlayerPrefs::GetInt("Bumps") + by);
    events.push_back("bump");
  }
  static void RegisterOperations(OperationTable<PadButton>& t) { t.Add("Bump", &PadButton::Bump); }
};
std::vector<std::string> PadButton::events;

std::vector<SceneDefinition> TestScenes() {
  return {{"Pad",
           [](Scene&, const std::shared_ptr<void>&) {
             GameObject* g = GameObject::Create("pad");
             g->AddComponent<PadButton>();
             g->transform()->set_position({1, 2, 3});
           },
           nullptr}};
}

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("busgame_runner_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PadButton::events.clear();
    Log::SetEcho(false);
    Log::Clear();
    Input::Reset();
  }
  void TearDown() override {
    Log::SetEcho(true);
    std::filesystem::remove_all(dir);
  }
  int RunWith(const std::string& script, long frames) {
    std::ofstream(dir / "script.jsonl") << script;
    app::Options o;
    o.headless = true;
    o.saveDir = (dir / "save").string();
    o.frames = frames;
    o.script = (dir / "script.jsonl").string();
    o.dumpStore = (dir / "store.json").string();
    o.traces = {"pad"};
    return app::Run(o, TestScenes(), {});
  }
  nlohmann::json Store() {
    std::ifstream in(dir / "store.json");
    return nlohmann::json::parse(in);
  }
  std::filesystem::path dir;
};

TEST_F(Runner, TapPressesInOneFrameAndReleasesInTheNext) {
  ASSERT_EQ(RunWith("{\"frame\": 2, \"tap\": \"pad\"}\n", 5), 0);
  EXPECT_EQ(PadButton::events, (std::vector<std::string>{"down@2", "up@3"}));
}

TEST_F(Runner, PressReleaseTouchAndCallsReachTheGame) {
  std::string script =
      "{\"frame\": 1, \"press\": [0.5, 0.5]}\n"
      "{\"frame\": 3, \"release\": [0.5, 0.5]}\n"
      "{\"frame\": 4, \"press\": [0.1, 0.1]}\n"
      "{\"frame\": 4, \"touch\": {\"id\": 3, \"phase\": \"began\", \"on\": \"pad\"}}\n"
      "{\"frame\": 5, \"call\": \"PadButton.Bump\", \"args\": [5]}\n"
      "{\"frame\": 5, \"set\": {\"Total_Coins\": 250, \"Volume\": 0.5, \"Name\": \"bus\"}}\n";
  ASSERT_EQ(RunWith(script, 7), 0);
  EXPECT_EQ(PadButton::events,
            (std::vector<std::string>{"down@1", "up@3", "miss@4", "touch3@4", "bump"}));
  auto store = Store();
  EXPECT_EQ(store["Bumps"], 5);
  EXPECT_EQ(store["Total_Coins"], 250);
  EXPECT_TRUE(store["Volume"].is_number_float());
  EXPECT_EQ(store["Name"], "bus");
}

TEST_F(Runner, TracesAndSceneLinesAreLogged) {
  ASSERT_EQ(RunWith("", 2), 0);
  EXPECT_TRUE(Log::Contains("scene: Pad"));
  EXPECT_TRUE(Log::Contains("trace pad 1.000 2.000 3.000 0.0"));
}

TEST_F(Runner, UnknownObjectOrOperationStopsWithCodeTwo) {
  EXPECT_EQ(RunWith("{\"frame\": 0, \"tap\": \"pad\"}\n{\"frame\": 1, \"tap\": \"nobody\"}\n", 5), 2);
  EXPECT_EQ(RunWith("{\"frame\": 1, \"call\": \"PadButton.Explode\"}\n", 5), 2);
}

TEST(Script, MalformedLinesAreNamed) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"{\"frame\": 1, \"tap\": \"a\"}\nnot json\n", "script line 2: not valid JSON"},
      {"{\"tap\": \"a\"}\n", "script line 1: needs \"frame\""},
      {"{\"frame\": -1, \"tap\": \"a\"}\n", "script line 1: needs \"frame\""},
      {"{\"frame\": 1}\n", "script line 1: needs exactly one of"},
      {"{\"frame\": 1, \"tap\": \"a\", \"press\": [0, 0]}\n", "script line 1: needs exactly one of"},
      {"\n{\"frame\": 1, \"press\": [0]}\n", "script line 2: \"press\" takes [x, y]"},
      {"{\"frame\": 1, \"key\": \"menu\"}\n", "script line 1: \"key\" is one of"},
      {"{\"frame\": 1, \"touch\": {\"id\": 0, \"phase\": \"began\"}}\n", "script line 1: a began or moved touch"},
      {"{\"frame\": 1, \"call\": \"NoDot\"}\n", "script line 1: \"call\" takes"},
      {"{\"frame\": 1, \"set\": {\"k\": [1]}}\n", "script line 1: \"set\": k must be"},
  };
  for (auto& c : cases) {
    app::Script s;
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  app::Script ok;
  std::string error;
  EXPECT_TRUE(ok.Parse("{\"frame\": 0, \"key\": \"back\"}\n\n{\"frame\": 3, \"tilt\": [0, 0.5, -1]}\n", error)) << error;
}

}  // namespace
