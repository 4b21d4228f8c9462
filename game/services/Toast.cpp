/*
 * Keeps a first-in, first-out queue of messages and shows one at a time, with Update counting down
 * and moving on to the next.
 */
#include "game/services/Toast.h"

#include "engine/core/Log.h"
#include "game/services/HouseAdNetwork.h"

namespace game {

Toast* Toast::instance = nullptr;

void Toast::Awake() {
  instance = this;
  if (Panel) Panel->SetActive(false);
}

void Toast::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Toast::Show(const std::string& msg) {
  engine::Log::Write("toast: " + msg);
  if (instance) instance->Enqueue(msg);
}

void Toast::Enqueue(const std::string& msg) {
  queue_.push_back(msg);
  // A message starts at once only when the strip is idle; otherwise Update reaches it later.
  if (!showing_) Next();
}

void Toast::Next() {
  // An empty queue ends the run and hides the panel.
  showing_ = !queue_.empty();
  if (Panel) Panel->SetActive(showing_);
  if (!showing_) return;
  shown_ = queue_.front();
  queue_.pop_front();
  if (Message) Message->text = shown_;
  left_ = seconds;
}

void Toast::Update() {
  if (!showing_) return;
  left_ -= AdDeltaTime();  // runs while the game's time stands too
  if (left_ <= 0.f) Next();
}

}  // namespace game
