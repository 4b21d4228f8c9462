// The web-view bridge: the plug-in calls the game makes, the callbacks it answers to, and what a
// desktop build shows for them.
#include "../game/GameFixture.h"
#include "engine/core/Operations.h"
#include "engine/platform/PluginBridge.h"
#include "engine/render/Texture.h"
#include "game/services/AdManager.h"
#include "game/services/DesktopWebView.h"
#include "game/services/SocialActions.h"
#include "game/services/Toast.h"
#include "game/services/WebViewController.h"

using namespace engine;
using game::AdManager;
using game::WebViewController;

namespace {

// One recorded plug-in call: the method name and its arguments in the order they were passed.
struct Call {
  std::string method;
  std::vector<std::string> args;
  // Equal only when the name, the number of arguments and their order all agree, so swapped links
  // make two calls differ.
  bool operator==(const Call& o) const { return method == o.method && args == o.args; }
};
// Lets a failed expectation print the calls as readable text: ShowToastMessage with the argument x
// comes out as `ShowToastMessage("x" )`.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  os << c.method << "(";
  for (auto& a : c.args) os << '"' << a << "\" ";
  return os << ")";
}

// Every plug-in call is recorded, then served by the desktop implementation.
class Bridge : public GameFixture {
 protected:
  // The order matters: the recorder has to be in place before the first frame runs, because the
  // controller sends `SetToastObj` on that frame.
  void SetUp() override {
    GameFixture::SetUp();
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    Boot();
    PluginBridge::Serve(WebViewController::kPluginClass, [this](const std::string& m, const std::vector<std::string>& a) {
      calls.push_back({m, a});
      // The desktop view's answer is passed back to the caller; without a desktop view the call
      // counts as not handled.
      return game::DesktopWebView::instance && game::DesktopWebView::instance->Handle(m, a);
    });
    Frames(1);
    // Fixed addresses, so that the tests can compare the arguments and the opened links word for
    // word.
    AdManager::instance->MgLink = "https://games.example/more";
    AdManager::instance->ExitLink = "https://games.example/bye";
  }
  // The quit flag is static and would outlive the test, so a test that asks to quit must not leave
  // it set for the next.
  void TearDown() override {
    Application::quitRequested = false;
    GameFixture::TearDown();
  }
  // False for a hidden object and also for a name that is not found, so a misspelt name would pass
  // an EXPECT_FALSE.
  bool Shown(const std::string& name) {
    GameObject* g = GameObject::Find(name);
    return g && g->activeInHierarchy();
  }
  // Press and release each get their own frame, so that a second `Back()` arrives as a new key
  // press.
  void Back() {
    Input::FeedKey(KeyCode::Escape, true);
    Frames(1);
    Input::FeedKey(KeyCode::Escape, false);
    Frames(1);
  }
  // Fills from the first frame in `SetUp` on; tests clear it before the calls they want to count.
  std::vector<Call> calls;
};

TEST_F(Bridge, ControllerCallsThePluginWithItsArgumentsInOrder) {
  WebViewController& w = *WebViewController::instance;
  EXPECT_EQ(calls.at(0), (Call{"SetToastObj", {}}));  // on its first frame
  calls.clear();
  w.ShowToastMsg("Video not ready to display");
  w.LoadDummyUrls();
  w.ShowMoreGames();
  EXPECT_TRUE(w.showWebView);
  // `LoadDummyUrls` accounts for the two middle entries, exit view first. The other two methods
  // make one call each.
  std::vector<Call> want = {
      {"ShowToastMessage", {"Video not ready to display"}},
      {"LoadDummyExitView", {"https://games.example/bye"}},
      {"LoadDummyMoreGamesView", {"https://games.example/more"}},
      {"showMoreGamesView", {"https://games.example/more", "com.quillon.coachvale"}},
  };
  EXPECT_EQ(calls, want);
  EXPECT_EQ(LogCount("----------- callToShowToastMsg"), 1);
}

TEST_F(Bridge, BackPressClosesTheMoreGamesViewOrTogglesTheExitView) {
  // The flags before the key, the one call expected, and the flags after it. The more-games view
  // goes first: with both flags set, only `showWebView` is cleared and the exit view stays for the
  // next press.
  struct Case {
    bool web, exit;
    const char* call;
    bool webAfter, exitAfter;
  } cases[] = {
      {true, false, "hideWebView", false, false},
      {true, true, "hideWebView", false, true},
      {false, false, "showExitView", false, true},
      {false, true, "hideWebView", false, false},
  };
  WebViewController& w = *WebViewController::instance;
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.web) + std::to_string(c.exit));
    w.showWebView = c.web;
    w.showExitView = c.exit;
    calls.clear();
    w.BackPressedAction();
    // Must stop the test on failure, since `calls[0]` is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, c.call);
    if (std::string(c.call) == "showExitView") {
      EXPECT_EQ(calls[0].args, (std::vector<std::string>{"https://games.example/bye", "com.quillon.coachvale"}));
    }
    EXPECT_EQ(w.showWebView, c.webAfter);
    EXPECT_EQ(w.showExitView, c.exitAfter);
  }
}

TEST_F(Bridge, PluginCallbacksReachTheControllerByName) {
  WebViewController& w = *WebViewController::instance;
  // Both flags are raised to show that the one callback clears both.
  w.showWebView = w.showExitView = true;
  ASSERT_TRUE(Operations::Call(w, "vexahideWebView", {std::string("")}));
  EXPECT_FALSE(w.showWebView);
  EXPECT_FALSE(w.showExitView);
  EXPECT_EQ(LogCount("----------vexahidewebview---"), 1);
  // The bare package name is turned into a market address before it is opened.
  ASSERT_TRUE(Operations::Call(w, "OpenLink", {std::string("com.quillon.taxirush")}));
  EXPECT_EQ(LogCount("---------- OpenLink=com.quillon.taxirush"), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "market://details?id=com.quillon.taxirush");
  // `Call` still returns true, as the method was found and run; the refusal shows only in `opened`
  // staying at one entry.
  ASSERT_TRUE(Operations::Call(w, "OpenLink", {std::string("x y\nz")}));  // not a package: refused
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(Application::quitRequested);
  ASSERT_TRUE(Operations::Call(w, "ExitApp", {std::string("")}));
  EXPECT_TRUE(Application::quitRequested);
  EXPECT_EQ(LogCount("----------ExitApp---"), 1);
}

TEST_F(Bridge, DesktopToastShowsTheTextForAWhile) {
  WebViewController::instance->ShowToastMsg("No connection");
  ASSERT_NE(game::Toast::instance, nullptr);
  EXPECT_EQ(game::Toast::instance->current(), "No connection");
  EXPECT_TRUE(Shown("ToastPanel"));
  // The text is still up after 40 frames and gone after 60, so its time may end anywhere between
  // the two.
  Frames(40);
  EXPECT_EQ(game::Toast::instance->current(), "No connection");
  Frames(20);
  EXPECT_EQ(game::Toast::instance->current(), "");
  EXPECT_FALSE(Shown("ToastPanel"));
}

TEST_F(Bridge, DesktopMoreGamesViewShowsTheGamesWithPicturesAndOnlySafeLinks) {
  AdManager& a = *AdManager::instance;
  // Pictures and links are matched by index. The null in the middle hides tile 1 without moving
  // the others up, so tile 2 still opens the third link.
  a.MgImgList = {Texture::Solid(4, 4, 255, 0, 0), nullptr, Texture::Solid(4, 4, 0, 0, 255)};
  a.MgLinkToList = {"market://details?id=a", "market://details?id=b", "https://c.example"};
  WebViewController::instance->ShowMoreGames();
  Frames(1);
  EXPECT_TRUE(Shown("MoreGamesView"));
  EXPECT_TRUE(Shown("MoreGamesTile0"));
  EXPECT_FALSE(Shown("MoreGamesTile1"));  // its picture never came
  EXPECT_TRUE(Shown("MoreGamesTile2"));
  EXPECT_FALSE(Shown("MoreGamesTile3"));
  Click("MoreGamesTile2");
  EXPECT_EQ(opened.back(), "https://c.example");
  Click("SeeAllBtn");
  EXPECT_EQ(opened.back(), "https://games.example/more");
  // The back key closes it (menu) and tells the controller.
  ASSERT_TRUE(RunUntilScene("MenuManager", 8.2));
  WebViewController::instance->ShowMoreGames();
  Frames(1);
  Back();
  EXPECT_FALSE(Shown("MoreGamesView"));
  EXPECT_FALSE(WebViewController::instance->showWebView);
  // An address the opener would refuse gets no button.
  a.MgLink = "javascript:alert(1)";
  WebViewController::instance->ShowMoreGames();
  Frames(1);
  EXPECT_FALSE(Shown("SeeAllBtn"));
}

TEST_F(Bridge, BackKeyOnTheMenuTogglesTheExitViewAndItsButtonsWork) {
  ASSERT_TRUE(RunUntilScene("MenuManager", 8.2));
  // With a single entry there is no doubt which picture and link the exit view shows.
  AdManager::instance->MgImgList = {Texture::Solid(4, 4, 255, 0, 0)};
  AdManager::instance->MgLinkToList = {"market://details?id=a"};
  WebViewController& w = *WebViewController::instance;
  Back();
  EXPECT_TRUE(w.showExitView);
  EXPECT_TRUE(Shown("ExitView"));
  EXPECT_TRUE(Shown("ExitGameImg"));
  EXPECT_FALSE(Shown("Exitpage"));  // the menu's own exit page stays shut
  Back();
  EXPECT_FALSE(w.showExitView);
  EXPECT_FALSE(Shown("ExitView"));
  // Opens the view again, as the press before had closed it.
  Back();
  Click("ExitGameImg");
  EXPECT_EQ(opened.back(), "market://details?id=a");
  // Opening the link leaves the view up, so it has to be closed here. The controller's flag must
  // fall too, or the next back press would hide the view instead of showing it.
  Click("ExitStayBtn");
  EXPECT_FALSE(Shown("ExitView"));
  EXPECT_FALSE(w.showExitView);
  EXPECT_FALSE(Application::quitRequested);
  Back();
  Click("ExitQuitBtn");
  EXPECT_TRUE(Application::quitRequested);
}

TEST_F(Bridge, SharesOpenTheSharePageOfTheLinkAndFailWithoutOne) {
  AdManager::instance->ShareUrl = "https://play.example/details?id=com.quillon.coachvale&hl=en";
  calls.clear();
  EXPECT_TRUE(game::SocialActions::FacebookShare(0));
  ASSERT_EQ(calls.size(), 1u);
  // The plug-in gets the plain link; the escaping is done later, when the share page's address is
  // built.
  EXPECT_EQ(calls[0], (Call{"FBShare", {"https://play.example/details?id=com.quillon.coachvale&hl=en"}}));
  ASSERT_EQ(opened.size(), 1u);
  // The link's own `&` becomes %26, which keeps `hl=en` inside the `u` parameter instead of making
  // it a parameter of the share page.
  EXPECT_EQ(opened[0],
            "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fplay.example%2Fdetails%3Fid%3Dcom.quillon."
            "coachvale%26hl%3Den");
  // Calls the desktop view directly, past the recorder, to check its return value.
  EXPECT_TRUE(game::DesktopWebView::instance->Handle("shareIt", {"2"}));
  AdManager::instance->ShareUrl = "";
  EXPECT_FALSE(game::DesktopWebView::instance->Handle("FBShare", {""}));
  EXPECT_FALSE(game::DesktopWebView::instance->Handle("noSuchMethod", {}));
}

TEST_F(Bridge, WithoutThePluginTheCallsAreSkipped) {
  // An empty handler takes the place of the recorder, which is why `calls` stays empty below.
  PluginBridge::Serve(WebViewController::kPluginClass, {});
  calls.clear();
  WebViewController::instance->ShowToastMsg("x");
  // Has to get through without a plug-in as well; its skipped call is logged under its own method
  // name and does not add to the count below.
  WebViewController::instance->BackPressedAction();
  EXPECT_EQ(LogCount("plug-in com.velmora.webviewhandler.WebViewActivity not present: ShowToastMessage skipped"), 1);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
