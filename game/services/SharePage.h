#pragma once
// The share offer: sharing the game's link ends the offers and may earn coins.
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class SharePage : public engine::Behaviour {
  BUSGAME_COMPONENT(SharePage)
 public:
  static SharePage* instance;
  engine::GameObject* PopUp = nullptr;
  engine::GameObject* CloseBtn = nullptr;
  engine::UiText* Desc = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Open();
  void ShareClick();
  void Close();
  bool showing() const { return gameObject()->activeSelf(); }
  static void RegisterOperations(engine::OperationTable<SharePage>& t);
};

// The last-chance offer before level failed: watch a video to go on, or close.
class PreLFPage : public engine::Behaviour {
  BUSGAME_COMPONENT(PreLFPage)
 public:
  static PreLFPage* instance;
  engine::GameObject* PopUp = nullptr;
  engine::GameObject* CloseBtn = nullptr;
  engine::UiText* Desc = nullptr;
  engine::GameObject* WatchToContinueBtn = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Open();
  void WatchToContinueClick();
  void Close();
  bool showing() const { return gameObject()->activeSelf(); }
  static void RegisterOperations(engine::OperationTable<PreLFPage>& t);
};

}  // namespace game
