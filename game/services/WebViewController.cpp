/*
 * Forwards the game's web-view requests to the plug-in and keeps two flags saying which view is
 * open. The back action reads these flags to decide between hiding a view and showing the exit
 * view. The plug-in reports back through operations found by name, and its hide callback brings
 * the flags back into step.
 */
#include "game/services/WebViewController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/PluginBridge.h"
#include "game/services/AdManager.h"
#include "game/services/ServiceSettings.h"

namespace game {
using engine::Log;

WebViewController* WebViewController::instance = nullptr;

namespace {
// Read at the time of the call, so a link that arrives with a later document is picked up; it is
// empty without AdManager.
std::string MgLink() { return AdManager::instance ? AdManager::instance->MgLink : ""; }
std::string ExitLink() { return AdManager::instance ? AdManager::instance->ExitLink : ""; }
}  // namespace

bool WebViewController::Call(const std::string& method, const std::vector<std::string>& args) {
  return engine::PluginBridge::CallStatic(kPluginClass, method, args);
}

void WebViewController::Awake() { instance = this; }

void WebViewController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void WebViewController::Start() { Call("SetToastObj"); }

void WebViewController::ShowToastMsg(std::string msg) {
  Log::Write("----------- callToShowToastMsg");
  Call("ShowToastMessage", {msg});
}

void WebViewController::ShowMoreGames() {
  showWebView = true;
  Call("showMoreGamesView", {MgLink(), ServiceSettings::kPackage});
}

// XMLReader calls this right after storing both links, since they are read from AdManager here.
void WebViewController::LoadDummyUrls() {
  Call("LoadDummyExitView", {ExitLink()});
  Call("LoadDummyMoreGamesView", {MgLink()});
}

void WebViewController::BackPressedAction() {
  // An open more-games view is closed first. With nothing open, one press shows the exit view and
  // the next hides it.
  if (showWebView) {
    Call("hideWebView");
    showWebView = false;
  } else if (!showExitView) {
    Call("showExitView", {ExitLink(), ServiceSettings::kPackage});
    showExitView = true;
  } else {
    Call("hideWebView");
    showExitView = false;
  }
}

void WebViewController::OpenLink(std::string str) {
  Log::Write("---------- OpenLink=" + str);
  engine::AddressOpener::Open("market://details?id=" + str);
}

// The string is unused but must stay in the signature, as plug-in callbacks carry one.
void WebViewController::ExitApp(std::string) {
  Log::Write("----------ExitApp---");
  engine::Application::Quit();
}

void WebViewController::vexahideWebView(std::string) {
  Log::Write("----------vexahidewebview---");
  // Without this reset, the next back press would try to hide a view that is already gone instead
  // of showing the exit view.
  showWebView = false;
  showExitView = false;
}

void WebViewController::RegisterOperations(engine::OperationTable<WebViewController>& t) {
  // These strings are the names callers use, so renaming a method must leave its string unchanged.
  t.Add("ShowToastMsg", &WebViewController::ShowToastMsg);
  t.Add("ShowMoreGames", &WebViewController::ShowMoreGames);
  t.Add("LoadDummyUrls", &WebViewController::LoadDummyUrls);
  t.Add("BackPressedAction", &WebViewController::BackPressedAction);
  t.Add("OpenLink", &WebViewController::OpenLink);
  t.Add("ExitApp", &WebViewController::ExitApp);
  t.Add("vexahideWebView", &WebViewController::vexahideWebView);
}

}  // namespace game
