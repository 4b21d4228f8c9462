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

void Toast::Show(const std::string& text) {
  engine::Log::Write("toast: " + text);
  Toast* t = instance;
  if (!t) return;
  t->text_ = text;
  t->left_ = t->showSeconds;
  if (t->Label) t->Label->text = text;
  if (t->Panel) t->Panel->SetActive(true);
}

void Toast::Update() {
  if (!showing()) return;
  left_ -= engine::Time::unscaledDeltaTime;
  if (left_ <= 0.f) Panel->SetActive(false);
}

}  // namespace game
