#pragma once
// Settings: control scheme, sound on or off, privacy policy.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Operations.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"

namespace game {

class settingPage : public engine::Behaviour {
  BUSGAME_COMPONENT(settingPage)
 public:
  std::shared_ptr<engine::Texture> sounOn;
  std::shared_ptr<engine::Texture> soundOff;
  std::vector<engine::GameObject*> selectRect;  // one highlight frame per control scheme, by "Steering" value
  int soundvalue = 1;                           // 1 on, 0 off; not kept between visits

  void Awake() override;
  // Switches to the older tween-animated menu (kept in the save) and opens it at once.
  void OlderMenu();
  void soundBtn(engine::UiImage* soundImg);
  void Prviacy();
  void controls(int index);
  // Scripts and bindings reach the page by name: soundBtn takes the sound button's picture by its
  // object's name, since an image cannot travel as an argument.
  static void RegisterOperations(engine::OperationTable<settingPage>& t);

 private:
  void soundBtnNamed(std::string imageObject);
  void Highlight(int index);
};

}  // namespace game
