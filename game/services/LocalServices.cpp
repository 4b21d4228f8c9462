/*
 * Keeps scores and achievement unlocks in PlayerPrefs and records analytics events as JSON lines.
 * Score and progress reports are refused until Authenticate has set authenticated_, while the
 * static readers need no sign-in and look straight at the saved keys. A score arrives without its
 * level: ReportScore takes that from "CurrentLevel", so the key must still name the level just
 * played. Both kinds of analytics event end in Append.
 */
#include "game/services/LocalServices.h"

#include <ctime>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/PlayServicesPages.h"

namespace game {
using engine::Log;
using engine::PlayerPrefs;

namespace {
std::string UtcNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// JSON string body: quotes, backslashes and control characters escaped.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

// ---- leaderboard ----

void LocalLeaderboard::Authenticate(bool, std::function<void(bool)> done) {
  // Sign-in sticks: once it has worked, clearing signInWorks no longer makes it fail.
  authenticated_ = authenticated_ || signInWorks;
  if (done) done(authenticated_);
}

int LocalLeaderboard::LevelBest(int level) { return PlayerPrefs::GetInt("LeaderboardLevel" + std::to_string(level)); }
int LocalLeaderboard::Total() { return PlayerPrefs::GetInt("LeaderboardTotal"); }
int LocalLeaderboard::Best() { return PlayerPrefs::GetInt("LeaderboardBest"); }
bool LocalLeaderboard::Unlocked(const std::string& id) { return PlayerPrefs::HasKey("Achievement_" + id); }

void LocalLeaderboard::ReportScore(const std::string&, long score, std::function<void(bool)> done) {
  if (!authenticated_ || score < 0) {
    if (done) done(false);
    return;
  }
  // Capped while still a long, so the cast to int cannot overflow: 2500000000 is kept as
  // 1000000000.
  const int s = static_cast<int>(std::min<long>(score, 1000000000L));
  if (s > Best()) PlayerPrefs::SetInt("LeaderboardBest", s);
  const int level = PlayerPrefs::GetInt("CurrentLevel");
  if (level >= 1 && level <= 30 && s > LevelBest(level)) {
    // The total is the sum of the level bests: a better run adds only what it improves.
    PlayerPrefs::SetInt("LeaderboardTotal", Total() + (s - LevelBest(level)));
    // Written after the total, because the difference above needs the old best. With a level best
    // of 400 and a total of 900, a run of 650 makes the total 1150 and the best 650.
    PlayerPrefs::SetInt("LeaderboardLevel" + std::to_string(level), s);
  }
  if (done) done(true);
}

void LocalLeaderboard::ReportProgress(const std::string& id, double progress, std::function<void(bool)> done) {
  if (!authenticated_ || id.empty()) {
    if (done) done(false);
    return;
  }
  // Only the first unlock is stored, so its date stays; the first ten characters of the UTC time
  // are the date. Progress below 100 is not saved, though `done` still hears true.
  if (progress >= 100.0 && !Unlocked(id)) PlayerPrefs::SetString("Achievement_" + id, UtcNow().substr(0, 10));
  if (done) done(true);
}

void LocalLeaderboard::ShowLeaderboardUI(const std::string&) {
  if (LeaderboardPage::instance) LeaderboardPage::instance->Open();
}

void LocalLeaderboard::ShowAchievementsUI() {
  if (AchievementsPage::instance) AchievementsPage::instance->Open();
}

// ---- analytics ----

void LocalEventLog::Progression(const std::string& status, const std::string& name) {
  Append("{\"time\":\"" + UtcNow() + "\",\"type\":\"progression\",\"status\":\"" + Escape(status) +
         "\",\"name\":\"" + Escape(name) + "\"}");
}

void LocalEventLog::Error(const std::string& severity, const std::string& message) {
  Append("{\"time\":\"" + UtcNow() + "\",\"type\":\"error\",\"severity\":\"" + Escape(severity) +
         "\",\"message\":\"" + Escape(message) + "\"}");
}

void LocalEventLog::Append(const std::string& line) {
  lines_.push_back(line);
  const std::string file = path ? path() : "";
  if (file.empty()) return;
  std::ofstream out(file, std::ios::app);
  out << line << "\n";
  // A file that could not be opened ends up here too; the event stays in lines_ either way.
  if (!out) Log::Write("analytics: cannot write " + file);
}

}  // namespace game
