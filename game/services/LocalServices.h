#pragma once
// The outside services of the game behind small interfaces, with the local implementations this
// build ships: a leaderboard and achievements kept in the save, shown on in-game pages, and an
// analytics client that appends its events to a log file in the save folder. A phone build can
// put the platform's clients behind the same interfaces.
#include <functional>
#include <string>
#include <vector>

namespace game {

class LeaderboardClient {
 public:
  virtual ~LeaderboardClient() = default;
  virtual bool authenticated() const = 0;
  // Signs the player in; `silent` shows no screen. `done` hears the outcome.
  virtual void Authenticate(bool silent, std::function<void(bool)> done) = 0;
  virtual void ReportScore(const std::string& leaderboardId, long score, std::function<void(bool)> done) = 0;
  // Progress 100 unlocks the achievement.
  virtual void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) = 0;
  virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
  virtual void ShowAchievementsUI() = 0;
};

// The local leaderboard: the player's best score of every level (the level just played, from
// "CurrentLevel"), the best single score and the total of the level bests; achievements
// unlocked with the date. All of it is kept in the save under "Leaderboard..." and
// "Achievement_<id>" keys.
class LocalLeaderboard : public LeaderboardClient {
 public:
  bool signInWorks = true;  // a failing sign-in can be played too
  bool authenticated() const override { return authenticated_; }
  void Authenticate(bool silent, std::function<void(bool)> done) override;
  void ReportScore(const std::string& leaderboardId, long score, std::function<void(bool)> done) override;
  void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) override;
  void ShowLeaderboardUI(const std::string& leaderboardId) override;
  void ShowAchievementsUI() override;

  static int LevelBest(int level);
  static int Total();
  static int Best();
  static bool Unlocked(const std::string& achievementId);

 private:
  bool authenticated_ = false;
};

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  // A one-level progression event: status "start", "complete" or "fail", and a name.
  virtual void Progression(const std::string& status, const std::string& name) = 0;
  virtual void Error(const std::string& severity, const std::string& message) = 0;
};

// Appends one JSON line per event to a file ("" = memory only) and keeps the lines of this run.
class LocalEventLog : public AnalyticsClient {
 public:
  std::function<std::string()> path;  // asked at every event
  void Progression(const std::string& status, const std::string& name) override;
  void Error(const std::string& severity, const std::string& message) override;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void Append(const std::string& line);
  std::vector<std::string> lines_;
};

}  // namespace game
