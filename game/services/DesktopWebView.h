#pragma once
// What the web-view plug-in does on a desktop, where there is none: toasts are in-game toasts,
// the more-games and exit views are in-game panels, and shares open the share page in the
// browser through the address opener. It serves the plug-in class on the platform bridge while it
// exists.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class DesktopWebView : public engine::Behaviour {
  BUSGAME_COMPONENT(DesktopWebView)
 public:
  static DesktopWebView* instance;
  engine::GameObject* MoreGamesView = nullptr;             // the more-games panel
  std::vector<engine::GameObject*> MoreGamesTiles;         // one per picture, with an image
  engine::GameObject* SeeAllBtn = nullptr;                 // opens the more-games address
  engine::GameObject* ExitView = nullptr;                  // the exit panel
  engine::UiImage* ExitGameImg = nullptr;                  // one of the maker's games on it

  void Awake() override;
  void OnDestroy() override;

  // One call of the plug-in class; false for a method it does not have or a call that failed.
  bool Handle(const std::string& method, const std::vector<std::string>& args);

  void TileClick(int index);
  void ExitGameClick();
  void SeeAllClick();
  bool moreGamesShowing() const { return MoreGamesView && MoreGamesView->activeSelf(); }
  bool exitShowing() const { return ExitView && ExitView->activeSelf(); }
  const std::string& preloadedExitLink() const { return exitLink_; }
  const std::string& preloadedMoreGamesLink() const { return mgLink_; }

  // The share page of a link.
  static std::string SharePageFor(const std::string& url);

 private:
  void ShowMoreGamesPanel(const std::string& link);
  void ShowExitPanel();
  std::string exitLink_, mgLink_, shownMgLink_;
  int exitGame_ = -1;
};

}  // namespace game
