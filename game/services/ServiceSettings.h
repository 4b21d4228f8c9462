#pragma once
// Addresses of the maker's services. They are settings, not constants of the code: each can be
// changed with an environment variable without rebuilding.
#include <string>
#include <vector>

namespace game {

struct ServiceSettings {
  // BUSGAME_FILE_HOST: the file host holding the configuration documents (with a trailing slash).
  static std::string FileHost();
  // BUSGAME_PRIVACY_URL: the privacy-policy page.
  static std::string PrivacyPolicyUrl();
  // The common configuration document: "ads2018/allcomman.xml" on the file host.
  static std::string CommonDocumentUrl();
  // Folder of the category documents on the file host.
  static std::string CategoryFolderUrl();
  // BUSGAME_LEADERBOARD_ID: the leaderboard of the leaderboard service.
  static std::string LeaderboardId();
  // BUSGAME_ACHIEVEMENT_IDS: the five level achievements, comma-separated, in order.
  static std::vector<std::string> AchievementIds();
};

}  // namespace game
