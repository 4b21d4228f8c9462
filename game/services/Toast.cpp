#include "game/services/Toast.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace game {

Toast* Toast::instance = nullptr;

void Toast::Awake() {
  instance = this;
  if (Panel) Panel->SetActive(false);
}

void Toast::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// A new message replaces one still showing.
void Toast::Show(const std::string& msg) {
  engine::Log::Write("toast: " + msg);
  Toast* t = instance;
  if (!t) return;
  t->shown_ = msg;
  t->showing_ = true;
  t->left_ = t->seconds;
  if (t->Message) t->Message->text = msg;
  if (t->Panel) t->Panel->SetActive(true);
}

void Toast::Update() {
  if (!showing_) return;
  left_ -= engine::Time::unscaledDeltaTime;  // runs while the game's time stands too
  if (left_ > 0.f) return;
  showing_ = false;
  if (Panel) Panel->SetActive(false);
}

}  // namespace game
