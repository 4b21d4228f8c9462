#pragma once
// A short message near the bottom of the screen that fades by itself, over every scene.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class Toast : public engine::Behaviour {
  BUSGAME_COMPONENT(Toast)
 public:
  static Toast* instance;
  engine::GameObject* Panel = nullptr;  // hidden while no message shows
  engine::UiText* Label = nullptr;
  float showSeconds = 2.5f;             // real time, so a paused game still sees it

  // Shows `text` (replacing a message still showing). Without a toast in the scene it is logged only.
  static void Show(const std::string& text);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  const std::string& text() const { return text_; }
  bool showing() const { return Panel && Panel->activeSelf(); }

 private:
  std::string text_;
  float left_ = 0.f;
};

}  // namespace game
