// Look-ups by name, tag and type, the active-in-hierarchy answer they rely on, and which
// behaviours a frame calls: all kept current as objects come, go, move, change key or activity.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Filled only by Probe. The tests compare it whole, so a skipped, doubled or misplaced call shows
// up as a difference.
std::vector<std::string> g_calls;

class Probe : public Behaviour {
  BUSGAME_COMPONENT(Probe)
 public:
  std::string id = "p";
  // Runs after this probe's own Update is logged, so a test can change the scene in the middle of
  // the update pass, with some probes already called and others still waiting.
  std::function<void()> onUpdate;
  void Start() override { g_calls.push_back(id + ".Start"); }
  void Update() override {
    g_calls.push_back(id + ".Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
};

// Has no behaviour of its own; it is there to be found by type.
class Marker : public Behaviour {
  BUSGAME_COMPONENT(Marker)
};

// The id can be set after AddComponent because Probe logs nothing on waking; its first entry,
// Start, comes in a later frame.
Probe* MakeProbe(const std::string& id, Transform* parent = nullptr) {
  auto* p = GameObject::Create(id, parent)->AddComponent<Probe>();
  p->id = id;
  return p;
}

// What the look-ups must answer, worked out the slow way from the objects themselves.
bool ActiveTheSlowWay(const GameObject* o) {
  if (o->destroyed()) return false;
  // One switched-off object anywhere on the way up to the root is enough to make the answer false,
  // and the object's own flag is tested first.
  for (const Transform* t = o->transform(); t; t = t->parent())
    if (!t->gameObject()->activeSelf()) return false;
  return true;
}

// Results are compared as whole vectors, so the order in which ForEachLiveObject visits objects is
// the order the indexed look-up has to return.
std::vector<GameObject*> WithTagTheSlowWay(const std::string& tag) {
  std::vector<GameObject*> out;
  ForEachLiveObject([&](GameObject* o) {
    if (o->tag == tag && ActiveTheSlowWay(o)) out.push_back(o);
  });
  return out;
}

// The first active match in scene order wins. It compares plain names only, so it can check Find
// for names without a path.
GameObject* NamedTheSlowWay(const std::string& name) {
  GameObject* found = nullptr;
  ForEachLiveObject([&](GameObject* o) {
    if (!found && o->name == name && ActiveTheSlowWay(o)) found = o;
  });
  return found;
}

// Takes all markers of an active object, object by object, so the order follows the scene and not
// the time a marker was added.
std::vector<Marker*> MarkersTheSlowWay() {
  std::vector<Marker*> out;
  ForEachLiveObject([&](GameObject* o) {
    if (ActiveTheSlowWay(o))
      for (Marker* m : o->GetComponents<Marker>()) out.push_back(m);
  });
  return out;
}

class Lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    g_calls.clear();
    // The one scene that can be loaded. Its builder makes "fresh" with a tag the load test also
    // uses, so old, surviving and new objects compete in the same look-up.
    SceneManager::SetBuildList({{"Next", [](Scene&, const std::shared_ptr<void>&) {
                                   GameObject::Create("fresh")->tag = "t1";
                                 }, nullptr}});
  }
  void TearDown() override { Engine::Reset(); }
};

TEST_F(Lookups, TagLookUpsFollowEveryChangeInSceneOrder) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* c = GameObject::Create("c");
  a->tag = "car";
  c->tag = "car";
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("car"), (std::vector<GameObject*>{a, c}));
  b->tag = "car";  // tagged after later objects: still listed in creation order
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("car"), (std::vector<GameObject*>{a, b, c}));
  a->tag = "bus";
  EXPECT_EQ(GameObject::FindWithTag("car"), b);
  EXPECT_EQ(GameObject::FindWithTag("bus"), a);
  a->tag = "car";  // back in its old place
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("car"), (std::vector<GameObject*>{a, b, c}));
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("bus"), std::vector<GameObject*>{});

  // Activity: own, a parent's, a new parent's.
  GameObject* shed = GameObject::Create("shed");
  shed->SetActive(false);
  b->transform()->SetParent(shed->transform());
  // b is still active itself and only its new parent is off, yet it must leave the list.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("car"), (std::vector<GameObject*>{a, c}));
  shed->SetActive(true);
  c->SetActive(false);
  // b is back after a, although its parent shed was created after both; c is missing through its
  // own flag this time.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("car"), (std::vector<GameObject*>{a, b}));

  // Gone at the end of the frame of the destroy; a copy joins at the end of the order.
  GameObject::Destroy(a);
  EXPECT_EQ(GameObject::FindWithTag("car"), a);
  Engine::Frame(0.05f);
  EXPECT_EQ(GameObject::FindWithTag("car"), b);
  GameObject* copy = GameObject::Instantiate(b);
  EXPECT_EQ(copy->tag, "car");
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("car"), (std::vector<GameObject*>{b, copy}));
}

TEST_F(Lookups, SurvivorsOfALoadComeFirstAndTheOldSceneIsForgotten) {
  GameObject::Create("stays");
  GameObject* goes = GameObject::Create("goes");
  goes->tag = "t1";
  GameObject* later = GameObject::Create("later");
  later->tag = "t1";
  GameObject::DontDestroyOnLoad(later);
  // Marking an object to outlive loads moves it ahead of the scene's own objects at once: later
  // comes before goes although it was created after it.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("t1"), (std::vector<GameObject*>{later, goes}));
  EXPECT_EQ(GameObject::Find("goes"), goes);
  SceneManager::LoadScene("Next");
  // The load gets a frame to take place before the look-ups are asked again.
  Engine::Frame(0.05f);
  std::vector<GameObject*> now = GameObject::FindGameObjectsWithTag("t1");
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0], later);
  EXPECT_EQ(now[1]->name, "fresh");
  EXPECT_EQ(GameObject::Find("goes"), nullptr);
  EXPECT_EQ(GameObject::Find("later"), later);
}

TEST_F(Lookups, FindByNameFollowsRenamesPathsAndCopies) {
  GameObject* root = GameObject::Create("root");
  GameObject* twin1 = GameObject::Create("twin", root->transform());
  GameObject* twin2 = GameObject::Create("twin");
  // Both twins match; the child wins because it was created first, not because of its depth.
  EXPECT_EQ(GameObject::Find("twin"), twin1);
  twin1->name = "single";
  EXPECT_EQ(GameObject::Find("twin"), twin2);
  EXPECT_EQ(GameObject::Find("root/single"), twin1);
  EXPECT_EQ(GameObject::Find("root/twin"), nullptr);
  // Renaming a parent must change the paths of its children, though the children themselves were
  // not touched.
  root->name = "base";
  EXPECT_EQ(GameObject::Find("root/single"), nullptr);
  EXPECT_EQ(GameObject::Find("base/single"), twin1);
  GameObject* clone = GameObject::Instantiate(root);
  // Only the copied root gets "(Clone)" added to its name; the child keeps "single", so the path
  // mixes a new name and an old one.
  EXPECT_EQ(GameObject::Find("base(Clone)/single"), clone->transform()->GetChild(0)->gameObject());
  twin2->SetActive(false);
  twin1->name = "twin";
  EXPECT_EQ(GameObject::Find("twin"), twin1);
}

TEST_F(Lookups, ActiveInHierarchyIsAskedAgainAfterEveryChangeAbove) {
  GameObject* top = GameObject::Create("top");
  GameObject* mid = GameObject::Create("mid", top->transform());
  GameObject* leaf = GameObject::Create("leaf", mid->transform());
  GameObject* other = GameObject::Create("other");
  EXPECT_TRUE(leaf->activeInHierarchy());
  top->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_FALSE(mid->activeInHierarchy());
  // Moving mid out from under the inactive top must change the answer for leaf too, one level
  // further down.
  mid->transform()->SetParent(other->transform());
  EXPECT_TRUE(leaf->activeInHierarchy());
  other->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  other->SetActive(true);
  EXPECT_TRUE(leaf->activeInHierarchy());
  // A copy of an inactive child is inactive by itself, whatever its new parent.
  leaf->SetActive(false);
  GameObject* copy = GameObject::Instantiate(leaf, {0, 0, 0}, Quat::identity(), top->transform());
  // With top on again, the copy's own flag is the only thing left that can keep it inactive.
  top->SetActive(true);
  EXPECT_FALSE(copy->activeInHierarchy());
  copy->SetActive(true);
  EXPECT_TRUE(copy->activeInHierarchy());
  GameObject::Destroy(mid);
  Engine::Frame(0.05f);
  EXPECT_FALSE(leaf->activeInHierarchy());
  // mid is switched on and sits under an active parent, so only its destruction can make this
  // false. The pointers are still read after that frame, so a destroyed object must stay readable.
  EXPECT_FALSE(mid->activeInHierarchy());
  EXPECT_TRUE(other->activeInHierarchy());
}

TEST_F(Lookups, FindObjectOfTypeSeesComponentsAddedRemovedAndSwitched) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), nullptr);
  Marker* mb = b->AddComponent<Marker>();
  EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), mb);
  Marker* ma = a->AddComponent<Marker>();
  EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), ma);  // scene order, not the order of adding
  EXPECT_EQ(GameObject::FindObjectsOfType<Marker>(), (std::vector<Marker*>{ma, mb}));
  a->SetActive(false);
  EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), mb);
  a->SetActive(true);
  GameObject::Destroy(ma);
  // A destroyed component drops out of the type look-up at once, with no frame in between, whereas
  // a destroyed object is still found by tag until the frame ends.
  EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), mb);
  GameObject::Destroy(b);
  Engine::Frame(0.05f);
  EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), nullptr);
}

// Many changes in random order, the indexed answers checked against the slow ones after each.
TEST_F(Lookups, RandomChangesAgreeWithAWalkOverTheScene) {
  // The fixed seed gives the same numbers in each run, so a step number printed by a failed
  // assertion can be reached again.
  std::mt19937 rng(7);
  // Gives 0 to n - 1; n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> tags{"Untagged", "t0", "t1", "t2"};
  const std::vector<std::string> names{"n0", "n1", "n2", "n3"};
  // Holds each object the test made itself, dead ones included, which live() filters out. Children
  // that come along with a copied object are not in it: the walks over the scene see them, but no
  // step picks them directly.
  std::vector<GameObject*> all;
  auto live = [&] {
    std::vector<GameObject*> out;
    for (GameObject* o : all)
      if (!o->destroyed()) out.push_back(o);
    return out;
  };
  for (int step = 0; step < 3000; ++step) {
    std::vector<GameObject*> objs = live();
    // Below eight live objects the step always creates one. That fills the scene at the start and
    // also guarantees that o and q are not null in cases 1 to 8.
    int op = objs.size() < 8 ? 0 : pick(9);
    GameObject* o = objs.empty() ? nullptr : objs[static_cast<size_t>(pick(static_cast<int>(objs.size())))];
    GameObject* q = objs.empty() ? nullptr : objs[static_cast<size_t>(pick(static_cast<int>(objs.size())))];
    switch (op) {
      case 0: {
        // The condition groups as (pick(2) && o), so about half of the new objects hang under o
        // and the others, like the very first one, are at the top level.
        GameObject* g = GameObject::Create(names[static_cast<size_t>(pick(4))], pick(2) && o ? o->transform() : nullptr);
        g->tag = tags[static_cast<size_t>(pick(4))];
        if (pick(3) == 0) g->AddComponent<Marker>();
        all.push_back(g);
        break;
      }
      case 1: o->SetActive(!o->activeSelf()); break;
      case 2: o->tag = tags[static_cast<size_t>(pick(4))]; break;
      case 3: o->name = names[static_cast<size_t>(pick(4))]; break;
      // A third of the moves go to the top level. q is picked independently, so it may be o itself
      // or something beneath it; ActiveTheSlowWay walks parents until null and ends only if
      // SetParent never leaves a loop.
      case 4: o->transform()->SetParent(pick(3) == 0 ? nullptr : q->transform()); break;
      case 5:
        GameObject::Destroy(o);
        // Half of the destroys get no frame, so the checks below also run while an object is
        // waiting to go.
        if (pick(2)) Engine::Frame(0.05f);
        break;
      case 6:
        // Included because it changes the scene order, which the tag and type checks compare.
        if (pick(4) == 0) GameObject::DontDestroyOnLoad(o);
        break;
      case 7: all.push_back(GameObject::Instantiate(o)); break;
      case 8:
        // Toggles the marker, so the type index sees components both leave and join objects that
        // live on.
        if (Marker* m = o->GetComponent<Marker>()) GameObject::Destroy(m);
        else o->AddComponent<Marker>();
        break;
    }
    // "Untagged" is among the tags, so objects that lose a real tag are checked in the list they
    // move to as well.
    for (const std::string& t : tags) {
      ASSERT_EQ(GameObject::FindGameObjectsWithTag(t), WithTagTheSlowWay(t)) << "tag " << t << ", step " << step;
      std::vector<GameObject*> slow = WithTagTheSlowWay(t);
      // The single look-up must agree with the head of the list, or be null when the list is
      // empty.
      ASSERT_EQ(GameObject::FindWithTag(t), slow.empty() ? nullptr : slow[0]) << "step " << step;
    }
    for (const std::string& n : names) ASSERT_EQ(GameObject::Find(n), NamedTheSlowWay(n)) << "step " << step;
    ASSERT_EQ(GameObject::FindObjectsOfType<Marker>(), MarkersTheSlowWay()) << "step " << step;
    for (GameObject* g : live()) ASSERT_EQ(g->activeInHierarchy(), ActiveTheSlowWay(g)) << "step " << step;
  }
}

TEST_F(Lookups, AFramePassCallsWhatRunsWhenItsTurnComesInCreationOrder) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* c = MakeProbe("c");
  Probe* d = MakeProbe("d");
  // Gets the Start entries out of the way, so the logs below hold Start only for probes made
  // later.
  Engine::Frame(0.05f);  // every Start done
  d->gameObject()->SetActive(false);
  g_calls.clear();
  // a switches b off (its turn has not come: skipped), d on (already started: runs this pass, in
  // its place), and creates e (waits for the next frame, then starts before its first update).
  a->onUpdate = [&] {
    b->gameObject()->SetActive(false);
    d->gameObject()->SetActive(true);
    MakeProbe("e");
    a->onUpdate = nullptr;
  };
  Engine::Frame(0.05f);
  // e is missing from the LateUpdate pass as well: a behaviour that has not started gets no call
  // in the frame it was made.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "c.Update", "d.Update", "a.LateUpdate", "c.LateUpdate",
                                               "d.LateUpdate"}));
  // b back on: in its old place again, after a and before c; e starts before its first update.
  g_calls.clear();
  b->gameObject()->SetActive(true);
  // Switches off the component and not its object; the effect on the calls must be the same.
  c->set_enabled(false);
  Engine::Frame(0.05f);
  // e.Start comes before a.Update although e is last in creation order: starts are done before the
  // whole update pass, not just before the object's own update.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"e.Start", "a.Update", "b.Update", "d.Update", "e.Update",
                                               "a.LateUpdate", "b.LateUpdate", "d.LateUpdate", "e.LateUpdate"}));
  // Switched off and on again between frames, and destroyed: the same order, without the dead.
  g_calls.clear();
  c->set_enabled(true);
  a->gameObject()->SetActive(false);
  a->gameObject()->SetActive(true);
  GameObject::Destroy(b->gameObject());
  // Lets the destroyed b go. Its log is thrown away, and only the frame after it is compared.
  Engine::Frame(0.05f);
  g_calls.clear();
  Engine::Frame(0.05f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "c.Update", "d.Update", "e.Update", "a.LateUpdate",
                                               "c.LateUpdate", "d.LateUpdate", "e.LateUpdate"}));
  // One switched on again whose turn has passed (d wakes a, gone from the frame's list since the
  // last frame): skipped in this pass, no one called twice, and in the next pass in its place.
  a->gameObject()->SetActive(false);
  // A frame with a switched off, so that it has left the frame's list before d wakes it.
  Engine::Frame(0.05f);
  g_calls.clear();
  d->onUpdate = [&] {
    a->gameObject()->SetActive(true);
    d->onUpdate = nullptr;
  };
  Engine::Frame(0.05f);
  // d runs after a's place in the order, so a gets no Update here. LateUpdate is the next pass of
  // the same frame, and there a is first again.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Update", "d.Update", "e.Update", "a.LateUpdate", "c.LateUpdate",
                                               "d.LateUpdate", "e.LateUpdate"}));
}

TEST_F(Lookups, AnObjectFirstActivatedLaterStartsOnItsFirstActiveFrame) {
  GameObject* holder = GameObject::Create("holder");
  holder->SetActive(false);
  Probe* late = MakeProbe("late", holder->transform());
  Probe* early = MakeProbe("early");
  // early gets its Start and updates in these frames, while late, under the inactive holder, must
  // get nothing.
  for (int i = 0; i < 3; ++i) Engine::Frame(0.05f);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "late.Start"), 0);
  g_calls.clear();
  holder->SetActive(true);
  Engine::Frame(0.05f);
  // late was created first, so it leads each pass even though early has been running for three
  // frames; early has no Start entry because a behaviour starts only once.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"late.Start", "late.Update", "early.Update", "late.LateUpdate",
                                               "early.LateUpdate"}));
  (void)late;
  (void)early;
}

}  // namespace
