#pragma once
// Level events for analytics: one-level progression events (a status and a name) handed to the
// analytics client. This build's client appends them to "analytics.log" beside the save file.
// The player can switch analytics off: "AnalyticsOff" = "true" in the store sends nothing.
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "game/services/LocalServices.h"

namespace game {

class GaAnalyticsManager : public engine::Behaviour {
  BUSGAME_COMPONENT(GaAnalyticsManager)
 public:
  static GaAnalyticsManager* instance;
  // Where the local client writes; "" = "analytics.log" in the save folder (none for a save
  // kept in memory).
  std::string EventLogFile;

  GaAnalyticsManager();
  ~GaAnalyticsManager() override;
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  void LevelStart(int Levelnum);     // start, "Levelstart<n>"
  void LevelComplete(int Levelnum);  // complete, "Level<n>"
  void LevelFail(int Levelnum);      // fail, "Level<n>"
  void RatePopUp(bool IsOpen);       // start, "RatePopoupClicked" or "RatePopoupClosed"
  void errorEvent();                 // error of severity info, "Error"

  static bool Enabled();
  static void SetEnabled(bool on);
  std::string EventLogPath() const;
  AnalyticsClient* client() const { return client_.get(); }
  void SetClient(std::unique_ptr<AnalyticsClient> c) { client_ = std::move(c); }
  static void RegisterOperations(engine::OperationTable<GaAnalyticsManager>& t);

 private:
  void Progression(const std::string& status, const std::string& name);
  std::unique_ptr<AnalyticsClient> client_;
};

}  // namespace game
