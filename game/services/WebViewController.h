#pragma once
// The game's side of the maker's web-view plug-in: toasts, the more-games and exit views, and the
// plug-in's callbacks. Every call goes through the platform bridge to the plug-in class; a build
// without the plug-in skips them.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace game {

class WebViewController : public engine::Behaviour {
  BUSGAME_COMPONENT(WebViewController)
 public:
  static constexpr const char* kPluginClass = "com.velmora.webviewhandler.WebViewActivity";
  static WebViewController* instance;
  bool showWebView = false;   // the more-games view is open
  bool showExitView = false;  // the exit view is open

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowToastMsg(std::string msg);
  void ShowMoreGames();
  void LoadDummyUrls();
  void BackPressedAction();
  // Callbacks of the plug-in, by operation name, each with one string.
  void OpenLink(std::string str);
  void ExitApp(std::string str);
  void vexahideWebView(std::string str);

  // One static method of the plug-in class; false when it could not be called.
  static bool Call(const std::string& method, const std::vector<std::string>& args = {});
  static void RegisterOperations(engine::OperationTable<WebViewController>& t);
};

}  // namespace game
