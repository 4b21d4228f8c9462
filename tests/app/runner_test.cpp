// The headless runner with input scripts, against a small scene of its own.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Runner.h"
#include "app/Script.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"

using namespace engine;

namespace {

// A square button in the middle of the screen that counts presses and releases.
class PadButton : public Behaviour {
  // Input scripts reach this component by its class name, as in "PadButton.Bump", and by the name
  // of the object that holds it.
  BUSGAME_COMPONENT(PadButton)
 public:
  // Static, so a test can read it after app::Run has returned without holding a component. It also
  // outlives a run: a second run in one test appends to it, and SetUp has to clear it.
  static std::vector<std::string> events;
  bool GetScreenRect(Rect& out) const override {
    // Covers 600 to 680 across and 360 to 440 down, so its centre is 640, 400. The scripts below
    // press at [0.5, 0.5] to hit it and at [0.1, 0.1] to miss it.
    out = {600, 360, 80, 80};
    return true;
  }
  // Puts the frame number into each input event, so one comparison of the list checks order and
  // timing together. Within a frame a press is noted before a release and the mouse before
  // touches, which is why "miss@4" comes ahead of "touch3@4".
  void Update() override {
    if (Input::GetMouseButtonDown(0)) {
      Rect r;
      GetScreenRect(r);
      events.push_back((r.Contains(Input::mousePosition()) ? "down@" : "miss@") + std::to_string(Time::frameCount));
    }
    // A release is noted wherever the pointer is; only presses are tested against the rectangle.
    if (Input::GetMouseButtonUp(0)) events.push_back("up@" + std::to_string(Time::frameCount));
    // Only finger 3 in its first phase is noted, the id the script uses.
    for (auto& t : Input::touches())
      if (t.fingerId == 3 && t.phase == TouchPhase::Began) events.push_back("touch3@" + std::to_string(Time::frameCount));
  }
  // Adds to the stored value instead of replacing it, so the test sees both the argument and the
  // preference arrive: 0 + 5 gives 5 in a new save folder.
  void Bump(int by) {
    PlayerPrefs::SetInt("Bumps", PlayerPrefs::GetInt("Bumps") + by);
    events.push_back("bump");
  }
  // The string is what a script writes after the dot. "Explode" is not added here, and a test
  // below relies on that.
  static void RegisterOperations(OperationTable<PadButton>& t) { t.Add("Bump", &PadButton::Bump); }
};
std::vector<std::string> PadButton::events;

// A single scene whose builder makes the pad. The position 1, 2, 3 has three different numbers, so
// a trace with its axes swapped would not match.
std::vector<SceneDefinition> TestScenes() {
  return {{"Pad",
           [](Scene&, const std::shared_ptr<void>&) {
             GameObject* g = GameObject::Create("pad");
             g->AddComponent<PadButton>();
             g->transform()->set_position({1, 2, 3});
           },
           nullptr, nullptr}};
}

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // saves.
    dir = std::filesystem::temp_directory_path() /
          ("busgame_runner_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a run that died could hold an old save under the same process id, and its
    // values would leak into this test.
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
  // Runs the game without a window and returns its exit code. A second call in one test replaces
  // the script but keeps the save folder, so that run starts from what the first one saved.
  int RunWith(const std::string& script, long frames) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game reads it.
    std::ofstream(dir / "script.jsonl") << script;
    app::Options o;
    o.headless = true;
    o.saveDir = (dir / "save").string();
    o.frames = frames;
    o.script = (dir / "script.jsonl").string();
    o.dumpStore = (dir / "store.json").string();
    // Asked for in each run made through here; the trace test depends on it.
    o.traces = {"pad"};
    return app::Run(o, TestScenes(), {});
  }
  // Reads the dump the last run wrote. The parser throws if the file is missing or broken, which
  // fails the test.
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
  // Frame 4 has a mouse press away from the button and a touch on it, which shows that the two
  // inputs do not stand in for each other. Frame 5 mixes a call with a set of an integer, a
  // fraction and a string.
  std::string script =
      "{\"frame\": 1, \"press\": [0.5, 0.5]}\n"
      "{\"frame\": 3, \"release\": [0.5, 0.5]}\n"
      "{\"frame\": 4, \"press\": [0.1, 0.1]}\n"
      "{\"frame\": 4, \"touch\": {\"id\": 3, \"phase\": \"began\", \"on\": \"pad\"}}\n"
      "{\"frame\": 5, \"call\": \"PadButton.Bump\", \"args\": [5]}\n"
      "{\"frame\": 5, \"set\": {\"Total_Coins\": 250, \"Volume\": 0.5, \"Name\": \"bus\"}}\n";
  ASSERT_EQ(RunWith(script, 7), 0);
  // The press of frame 4 is never released, so there is no second "up".
  EXPECT_EQ(PadButton::events,
            (std::vector<std::string>{"down@1", "up@3", "miss@4", "touch3@4", "bump"}));
  auto store = Store();
  EXPECT_EQ(store["Bumps"], 5);
  EXPECT_EQ(store["Total_Coins"], 250);
  // Checks the type and not the value: the dump must not turn a float preference into an integer
  // or a string.
  EXPECT_TRUE(store["Volume"].is_number_float());
  EXPECT_EQ(store["Name"], "bus");
}

TEST_F(Runner, TracesAndSceneLinesAreLogged) {
  // An empty script is valid: the run simply does its frames and ends with 0.
  ASSERT_EQ(RunWith("", 2), 0);
  EXPECT_TRUE(Log::Contains("scene: Pad"));
  EXPECT_TRUE(Log::Contains("trace pad 1.000 2.000 3.000 0.0"));
}

TEST_F(Runner, UnknownObjectOrOperationStopsWithCodeTwo) {
  // Parsing knows nothing of the scene, so a wrong name can only be found out while the game runs.
  // The second script names a real component but an operation it did not register.
  EXPECT_EQ(RunWith("{\"frame\": 0, \"tap\": \"pad\"}\n{\"frame\": 1, \"tap\": \"nobody\"}\n", 5), 2);
  EXPECT_EQ(RunWith("{\"frame\": 1, \"call\": \"PadButton.Explode\"}\n", 5), 2);
}

TEST_F(Runner, AFolderIsNotAScript) {
  app::Options o;
  o.headless = true;
  o.saveDir = (dir / "save").string();
  o.frames = 2;
  // On Linux a folder can be opened as a stream and fails only when read. A loader that checked
  // the opening alone would take it for an empty script and end with 0.
  o.script = dir.string();
  EXPECT_EQ(app::Run(o, TestScenes(), {}), 2);
}

// A tap goes to the object of that name that is on screen, not to the first object so named.
TEST_F(Runner, TapFindsTheObjectWithAScreenRectangle) {
  // Both objects have the same name, but only the second has a component that gives a screen
  // rectangle. The events show that the tap reached that one.
  std::vector<SceneDefinition> scenes = {{"Pad",
                                          [](Scene&, const std::shared_ptr<void>&) {
                                            GameObject::Create("wiper");  // a sound, say: nothing to tap
                                            GameObject::Create("wiper")->AddComponent<PadButton>();
                                          },
                                          nullptr, nullptr}};
  std::ofstream(dir / "script.jsonl") << "{\"frame\": 1, \"tap\": \"wiper\"}\n";
  app::Options o;
  o.headless = true;
  o.saveDir = (dir / "save").string();
  o.frames = 3;
  o.script = (dir / "script.jsonl").string();
  ASSERT_EQ(app::Run(o, scenes, {}), 0);
  EXPECT_EQ(PadButton::events, (std::vector<std::string>{"down@1", "up@2"}));
}

// Counts lines, not occurrences, so a test can tell a message logged once from one that is
// repeated.
int LogLinesWith(const std::string& fragment) {
  int n = 0;
  for (const auto& l : Log::Lines()) n += l.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

// A save that cannot be written (here: a file size limit, as on a full disk) is told once, logged on
// every failed commit, the dump shows what the file holds, and the run ends non-zero.
TEST_F(Runner, FailedSavesAreToldOnceLoggedEachTimeAndEndTheRunNonZero) {
  // Leaves a good save holding 7, the value that must survive the failing run.
  ASSERT_EQ(RunWith("{\"frame\": 1, \"set\": {\"Total_Coins\": 7}}\n", 3), 0);
  const std::string save = (dir / "save" / kSaveFileName).string();
  // The long string is 1,048,576 bytes, far more than the 64 KiB of room left by the limit below,
  // so this commit cannot fit.
  std::string script = "{\"frame\": 1, \"set\": {\"Total_Coins\": 9, \"Big\": \"" + std::string(1 << 20, 'z') + "\"}}\n";
  Log::Clear();

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Growing a file past the limit raises this signal, and its default action ends the process.
  // With the signal ignored the write returns an error instead, which is the case to test.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  std::ofstream(dir / "script.jsonl") << script;  // written before the limit
  std::error_code ec;
  // The file may not exist. With an error code the call does not throw, and the size then counts
  // as 0.
  auto wal = std::filesystem::file_size(save + "-wal", ec);
  rlimit tight = old;
  // The limit holds for each file by itself, so the larger one sets the base. A save of 20,480
  // bytes with no "-wal" file would give 86,016. Only the soft limit is lowered, so it can be
  // raised again afterwards.
  tight.rlim_cur = std::max<std::uintmax_t>(std::filesystem::file_size(save), ec ? 0 : wal) + 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  app::Options o;
  o.headless = true;
  o.saveDir = (dir / "save").string();
  o.frames = 4;
  o.script = (dir / "script.jsonl").string();
  o.dumpStore = (dir / "store.json").string();
  // RunWith passes empty hooks and would rewrite the script under the limit, so this run is set up
  // by hand.
  app::RunHooks hooks;
  std::vector<std::string> told;
  hooks.tellPlayer = [&](const std::string& m) { told.push_back(m); };
  int code = app::Run(o, TestScenes(), hooks);
  // Put back before the checks: the limit and the signal belong to the whole process, and a failed
  // ASSERT leaves the function at once.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(code, 1);
  EXPECT_EQ(LogLinesWith("your progress cannot be saved to " + save), 1);
  ASSERT_EQ(told.size(), 1u);  // once, and it stays up: saving never worked again
  EXPECT_EQ(told[0].rfind("Your progress cannot be saved (", 0), 0u) << told[0];
  // The two keys are Total_Coins and Big. The count stays at 2 because they remain unsaved from
  // one attempt to the next.
  EXPECT_GE(LogLinesWith("store: could not save 2 changed keys to " + save), 4);  // frames 1 to 3 and the last
  auto dumped = Store();
  EXPECT_EQ(dumped["Total_Coins"], 7);
  EXPECT_FALSE(dumped.contains("Big"));
  // A new store reads the file afresh, so this does not depend on anything the failed run kept in
  // memory.
  PersistentStore reread;
  ASSERT_TRUE(reread.Open(save));
  EXPECT_EQ(reread.GetInt("Total_Coins"), 7);
}

TEST_F(Runner, ASecondGameOnTheSameSaveSaysSoAndDoesNotWrite) {
  ASSERT_EQ(RunWith("{\"frame\": 1, \"set\": {\"Total_Coins\": 7}}\n", 3), 0);
  const std::string save = (dir / "save" / kSaveFileName).string();
  {
    // Holds the save open while the game runs. The block closes it again before the last store
    // opens the same file.
    PersistentStore first;
    ASSERT_TRUE(first.Open(save));
    Log::Clear();
    EXPECT_EQ(RunWith("{\"frame\": 1, \"set\": {\"Total_Coins\": 9}}\n", 3), 1);
    EXPECT_EQ(LogLinesWith("is in use by another running game"), 1);
    EXPECT_EQ(first.GetInt("Total_Coins"), 7);
  }
  PersistentStore after;
  ASSERT_TRUE(after.Open(save));
  EXPECT_EQ(after.GetInt("Total_Coins"), 7);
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
      // Every field has its type checked, whatever the phase or action.
      {"{\"frame\":1,\"touch\":{\"id\":0,\"phase\":\"ended\",\"pos\":[0.5]}}\n", "script line 1: \"touch.pos\" takes"},
      {"{\"frame\":1,\"touch\":{\"id\":0,\"phase\":\"stationary\",\"pos\":[]}}\n", "script line 1: \"touch.pos\""},
      {"{\"frame\":1,\"touch\":{\"id\":0,\"phase\":\"canceled\",\"pos\":\"abc\"}}\n", "script line 1: \"touch.pos\""},
      {"{\"frame\":1,\"touch\":{\"id\":0,\"phase\":\"began\",\"on\":5}}\n", "script line 1: \"touch.on\""},
      {"{\"frame\":1,\"touch\":{\"id\":\"a\",\"phase\":\"began\",\"pos\":[0,0]}}\n", "script line 1: \"touch.id\""},
      {"{\"frame\":1,\"touch\":{\"id\":99999999999,\"phase\":\"ended\"}}\n", "script line 1: \"touch.id\""},
      {"{\"frame\":1,\"touch\":{\"id\":1,\"phase\":5}}\n", "script line 1: \"touch.phase\""},
      {"{\"frame\":1,\"tilt\":[\"a\",\"b\",\"c\"]}\n", "script line 1: \"tilt\" takes"},
      {"{\"frame\":1,\"press\":[\"a\",1]}\n", "script line 1: \"press\" takes"},
      {"{\"frame\":1,\"call\":\"A.B\",\"args\":[[1]]}\n", "script line 1: \"args\" item 0"},
      {"{\"frame\":1,\"call\":\"A.B\",\"args\":[1, 99999999999]}\n", "script line 1: \"args\" item 1"},
      {"{\"frame\":1,\"set\":{\"Total_Coins\":99999999999}}\n", "script line 1: \"set\": Total_Coins is out of range"},
      {"{\"frame\":1,\"set\":{\"Time\":1e300}}\n", "script line 1: \"set\": Time is out of float range"},
      {"{\"frame\":1e3,\"tap\":\"a\"}\n", "script line 1: needs \"frame\""},
      {"{\"frame\":99999999999999,\"tap\":\"a\"}\n", "script line 1: needs \"frame\""},
      // Deep nesting is refused before it is parsed (a parsed copy of it would overflow the stack).
      {"{\"frame\":1,\"set\":" + std::string(200000, '[') + std::string(200000, ']') + "}\n",
       "script line 1: nested deeper than"},
  };
  for (auto& c : cases) {
    app::Script s;
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, error)) << c.text;
    // Looks for a part of the error, so the wording after it may change.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  app::Script ok;
  std::string error;
  // Covers what must stay allowed: frame 0, a blank line between actions, and negative tilt.
  EXPECT_TRUE(ok.Parse("{\"frame\": 0, \"key\": \"back\"}\n\n{\"frame\": 3, \"tilt\": [0, 0.5, -1]}\n", error)) << error;
}

}  // namespace
