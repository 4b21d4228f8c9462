#pragma once
// A short message near the bottom of the screen, the way a phone shows a system toast; it fades by
// itself after a couple of seconds of real time. Lives on the services canvas, so it survives
// scene loads. Anything may call Toast::Show; without a toast object the message is only logged.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class Toast : public engine::Behaviour {
  BUSGAME_COMPONENT(Toast)
 public:
  static Toast* instance;
  engine::GameObject* Panel = nullptr;  // the dark strip, hidden while no message shows
  engine::UiText* Message = nullptr;
  float seconds = 2.5f;  // how long a message stays

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  static void Show(const std::string& msg);
  // What is on screen now ("" when nothing).
  std::string current() const { return showing_ ? shown_ : ""; }

 private:
  std::string shown_;
  bool showing_ = false;
  float left_ = 0.f;
};

}  // namespace game
