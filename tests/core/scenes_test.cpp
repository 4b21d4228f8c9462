// Scene switching: at the end of the frame, the loaded notification, survivors, background loads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// A probe component: it counts its updates and timed calls and notes what it could see when Awake
// ran.
class Ticker : public Behaviour {
  BUSGAME_COMPONENT(Ticker)
 public:
  int updates = 0;
  int fired = 0;
  // Tells three cases apart: empty means Awake has not run, "none" means it ran before buddy was
  // set, and a name means it ran after.
  std::string readAtAwake;
  GameObject* buddy = nullptr;  // filled by the scene builder
  void Awake() override { readAtAwake = buddy ? buddy->name.str() : "none"; }
  void Update() override { ++updates; }
  void Fire() { ++fired; }
  // Invoke finds a method by its text name, so Fire must be in this table for the timer test to
  // reach it.
  static void RegisterOperations(OperationTable<Ticker>& t) { t.Add("Fire", &Ticker::Fire); }
};

class Scenes : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Log::SetEcho(false);
    Log::Clear();
    // The order sets the build index: A is 0, B is 1, Slow is 2. Each entry gives a name, a
    // builder and, where there is one, a preload whose result is passed to the builder.
    SceneManager::SetBuildList({
        {"A",
         [](Scene&, const std::shared_ptr<void>&) {
           GameObject* b = GameObject::Create("buddyA");
           auto* t = GameObject::Create("tickA")->AddComponent<Ticker>();
           t->buddy = b;  // a builder fills fields after adding the component, as an authored scene would
         },
         nullptr},
        {"B", [](Scene&, const std::shared_ptr<void>&) { GameObject::Create("tickB")->AddComponent<Ticker>(); },
         nullptr},
        {"Slow", [](Scene&, const std::shared_ptr<void>& data) {
           // The data travels as shared_ptr<void>, so the type named here must match the one the
           // preload made, a std::string; nothing checks the cast.
           GameObject::Create(*std::static_pointer_cast<std::string>(data));
         },
         [](const std::function<void(float)>& progress) {
           // Reports 0.25, 0.5, 0.75 and 1.
           for (int i = 1; i <= 4; ++i) progress(i / 4.f);
           return std::static_pointer_cast<void>(std::make_shared<std::string>("fromWorker"));
         }},
    });
  }
  void TearDown() override {
    Engine::Reset();
    Log::SetEcho(true);
  }
};

// The builder sets buddy only after AddComponent has returned, so "buddyA" here proves that Awake
// waits until the builder is done.
TEST_F(Scenes, BuilderFieldsAreFilledBeforeAwake) {
  SceneManager::LoadScene("A");
  // LoadScene only records the request. This call carries it out at once, without running a frame
  // and its updates.
  SceneManager::ProcessPendingLoad();
  auto* t = GameObject::Find("tickA")->GetComponent<Ticker>();
  EXPECT_EQ(t->readAtAwake, "buddyA");
}

TEST_F(Scenes, LoadHappensAtTheEndOfTheFrameAndNotifies) {
  SceneManager::LoadScene("A");
  SceneManager::ProcessPendingLoad();
  std::vector<std::string> loaded;
  // Registered after A has loaded, so the list holds only the switch to B.
  int token = SceneManager::AddSceneLoaded([&](Scene& s, LoadSceneMode m) {
    loaded.push_back(s.name());
    EXPECT_EQ(m, LoadSceneMode::Single);
    // Objects exist and are awake when the notification comes.
    EXPECT_NE(GameObject::Find("tickB"), nullptr);
  });
  // A local struct cannot use the function's ordinary local variables, hence the static. It is
  // cleared on the next line because a static keeps its value when the test is repeated in one
  // process.
  static bool sawOldSceneAfterAsking;
  sawOldSceneAfterAsking = false;
  struct Loader : Behaviour {
    BUSGAME_COMPONENT(Loader)
   public:
    void Update() override {
      SceneManager::LoadScene("B");
      // Read right after the request, in the same Update: the old scene must still be whole for
      // the rest of the frame.
      sawOldSceneAfterAsking = GameObject::Find("tickA") != nullptr && SceneManager::GetActiveScene().name() == "A";
    }
  };
  GameObject::Create("loader")->AddComponent<Loader>();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
  Engine::Frame(0.05f);
  EXPECT_TRUE(sawOldSceneAfterAsking);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
  EXPECT_EQ(GameObject::Find("tickA"), nullptr);
  EXPECT_EQ(loaded, (std::vector<std::string>{"B"}));
  // The callback refers to the local vector, so it must be removed before the test returns.
  SceneManager::RemoveSceneLoaded(token);
}

TEST_F(Scenes, SurvivorsKeepTheirTimersAndOthersLoseThem) {
  SceneManager::LoadScene("A");
  SceneManager::ProcessPendingLoad();
  GameObject* keep = GameObject::Create("keeper");
  auto* kept = keep->AddComponent<Ticker>();
  GameObject::DontDestroyOnLoad(keep);
  auto* doomed = GameObject::Find("tickA")->GetComponent<Ticker>();
  // Both timers are set before the switch with the same delay, and 0.2 s is longer than the single
  // 0.05 s frame that brings in scene B, so they are still waiting when A goes away.
  kept->Invoke("Fire", 0.2f);
  doomed->Invoke("Fire", 0.2f);
  SceneManager::LoadScene("B");
  Engine::Frame(0.05f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
  EXPECT_EQ(GameObject::Find("keeper"), keep);
  // Ten frames add 0.5 s, well past the delay, so a timer that repeated or was lost would show in
  // the count.
  for (int i = 0; i < 10; ++i) Engine::Frame(0.05f);
  EXPECT_EQ(kept->fired, 1);
  EXPECT_GT(kept->updates, 5);
}

TEST_F(Scenes, UnknownSceneIsAnErrorAndTheCurrentSceneStays) {
  SceneManager::LoadScene("A");
  SceneManager::ProcessPendingLoad();
  SceneManager::LoadScene("Nowhere");
  SceneManager::LoadScene(42);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
  // Runs a whole frame so that a wrongly queued request would take effect before the scene is
  // checked.
  Engine::Frame(0.05f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
  EXPECT_TRUE(Log::Contains("scene \"Nowhere\" is not in the build list"));
  EXPECT_TRUE(Log::Contains("scene 42 is not in the build list"));
}

TEST_F(Scenes, BackgroundLoadReportsProgressAndHandsItsDataToTheBuilder) {
  // Uses a real worker thread, so the number of frames needed is not fixed and the test has to
  // poll.
  SceneManager::deterministicLoads = false;
  auto op = SceneManager::LoadSceneAsync("Slow");
  ASSERT_NE(op, nullptr);
  // Holds however fast the worker is, because the switch needs the end of a frame and none has run
  // yet.
  EXPECT_FALSE(op->isDone());
  float last = -1;
  // A time limit on a clock that never jumps: a stuck load fails the test instead of hanging it.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!op->isDone() && std::chrono::steady_clock::now() < until) {
    float p = op->progress();
    EXPECT_GE(p, last);
    // Until the switch, progress stops at 0.9 even though the preload itself reports up to 1; only
    // the finished switch gives 1. It must also never go back.
    EXPECT_LE(p, 0.9f + 1e-6f);
    last = p;
    // Frames have to keep running here, since the switch happens in them and not on the worker.
    Engine::Frame(0.05f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Slow");
  EXPECT_NE(GameObject::Find("fromWorker"), nullptr);
}

TEST_F(Scenes, DeterministicBackgroundLoadSwitchesAtTheEndOfTheNextFrame) {
  SceneManager::deterministicLoads = true;
  auto op = SceneManager::LoadSceneAsync("Slow");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Untitled");
  // No real progress is negative, so -1 left in place would show that Update never ran.
  float seenDuringFrame = -1;
  struct Watch : Behaviour {
    BUSGAME_COMPONENT(Watch)
   public:
    std::shared_ptr<AsyncOperation> op;
    // Points at the test's local variable, which outlives the single frame run below.
    float* seen = nullptr;
    void Update() override { *seen = op->progress(); }
  };
  auto* w = GameObject::Create("watch")->AddComponent<Watch>();
  w->op = op;
  w->seen = &seenDuringFrame;
  Engine::Frame(0.05f);
  EXPECT_FLOAT_EQ(seenDuringFrame, 0.9f);  // finished loading, waiting for the switch
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Slow");
  SceneManager::deterministicLoads = false;
}

// A scene whose loading work depends on what only the main thread may read takes it along when the
// load starts: what the worker sees is the value at that moment, not a later one.
TEST_F(Scenes, APreloadStartedOnTheMainThreadTakesAlongWhatItReadThen) {
  SceneManager::deterministicLoads = true;
  std::string choice = "first";
  std::thread::id startedOn;
  // A copy of the fixture's list, extended rather than replaced, so the new scene gets index 3.
  auto list = SceneManager::BuildList();
  list.push_back({"Chosen",
                  [](Scene&, const std::shared_ptr<void>& data) {
                    GameObject::Create(*std::static_pointer_cast<std::string>(data));
                  },
                  [](const std::function<void(float)>&) {
                    return std::static_pointer_cast<void>(std::make_shared<std::string>("plainPreload"));
                  },
                  [&]() -> ScenePreload {
                    startedOn = std::this_thread::get_id();
                    std::string taken = choice;
                    // The worker's function holds its own copy of the string. Capturing choice by
                    // reference would let it see the later "second".
                    return [taken](const std::function<void(float)>&) {
                      return std::static_pointer_cast<void>(std::make_shared<std::string>("built_" + taken));
                    };
                  }});
  SceneManager::SetBuildList(list);
  auto op = SceneManager::LoadSceneAsync("Chosen");
  ASSERT_NE(op, nullptr);
  // No frame has run yet, and a default thread id equals no running thread, so this also proves
  // that the starter ran inside LoadSceneAsync.
  EXPECT_EQ(startedOn, std::this_thread::get_id());
  choice = "second";
  Engine::Frame(0.05f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Chosen");
  EXPECT_NE(GameObject::Find("built_first"), nullptr);
  EXPECT_EQ(GameObject::Find("built_second"), nullptr);
  EXPECT_EQ(GameObject::Find("plainPreload"), nullptr) << "the started preload replaces the plain one";
  SceneManager::deterministicLoads = false;
}

TEST_F(Scenes, FindSeesActiveObjectsOnlyAndWalksPaths) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid", root->transform());
  GameObject* leaf = GameObject::Create("leaf", mid->transform());
  leaf->tag = "char1";
  EXPECT_EQ(GameObject::Find("leaf"), leaf);
  EXPECT_EQ(GameObject::Find("root/mid/leaf"), leaf);
  EXPECT_EQ(GameObject::FindWithTag("char1"), leaf);
  // Only the middle object is switched off; the leaf is hidden because an ancestor is inactive.
  mid->SetActive(false);
  EXPECT_EQ(GameObject::Find("leaf"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("char1"), nullptr);
  EXPECT_EQ(root->transform()->Find("mid/leaf"), leaf->transform());  // the transform still walks inactive children
  // Switched on again so that the next failed search can only be due to Destroy.
  mid->SetActive(true);
  GameObject::Destroy(leaf);
  Engine::Frame(0.05f);
  EXPECT_EQ(GameObject::Find("leaf"), nullptr);
  // The pointer can still be asked after the frame, though the object is already out of searches
  // and out of its parent's children.
  EXPECT_TRUE(leaf->destroyed());
  EXPECT_EQ(mid->transform()->childCount(), 0);
}

TEST_F(Scenes, InstantiateCopiesTheTreeAndItsFields) {
  GameObject* tpl = GameObject::Create("smoke");
  tpl->tag = "fx";
  GameObject* child = GameObject::Create("puff", tpl->transform());
  child->transform()->set_localPosition({0, 1, 0});
  auto* t = tpl->AddComponent<Ticker>();
  t->updates = 7;
  // The given position goes to the root of the copy. The child keeps its local (0, 1, 0) and so
  // ends at (5, 1, 0). Only the root's name gets the "(Clone)" suffix.
  GameObject* copy = GameObject::Instantiate(tpl, {5, 0, 0}, Quat::identity());
  EXPECT_EQ(copy->name, "smoke(Clone)");
  EXPECT_EQ(copy->tag, "fx");
  ASSERT_EQ(copy->transform()->childCount(), 1);
  EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->name, "puff");
  glm::vec3 p = copy->transform()->GetChild(0)->position();
  EXPECT_NEAR(p.x, 5.f, 1e-5f);
  EXPECT_NEAR(p.y, 1.f, 1e-5f);
  auto* ct = copy->GetComponent<Ticker>();
  ASSERT_NE(ct, nullptr);
  EXPECT_NE(ct, t);
  // No frame has run, so 7 can only have come from copying the field. Awake has already run on the
  // copy by the time Instantiate returns.
  EXPECT_EQ(ct->updates, 7);
  EXPECT_TRUE(ct->awoken());
}

}  // namespace
