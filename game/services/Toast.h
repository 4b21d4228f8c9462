#pragma once
// A short message near the bottom of the screen, the way a phone shows a system toast: each shows
// for a couple of seconds, several wait their turn. Lives on the services canvas, so it survives
// scene loads. Anything may call Toast::Show; without a toast object the message is only logged.
#include <deque>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class Toast : public engine::Behaviour {
  BUSGAME_COMPONENT(Toast)
 public:
  static Toast* instance;
  engine::GameObject* Panel = nullptr;  // the dark strip
  engine::UiText* Message = nullptr;
  float seconds = 2.5f;  // how long each message stays

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  static void Show(const std::string& msg);
  void Enqueue(const std::string& msg);
  // What is on screen now ("" when nothing), and what waits.
  std::string current() const { return showing_ ? shown_ : ""; }
  size_t waiting() const { return queue_.size(); }

 private:
  void Next();
  std::deque<std::string> queue_;
  std::string shown_;
  bool showing_ = false;
  float left_ = 0.f;
};

}  // namespace game
