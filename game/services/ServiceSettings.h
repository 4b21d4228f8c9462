#pragma once
// Addresses of the maker's services. They are settings, not constants of the code: each can be
// changed with an environment variable without rebuilding.
#include <optional>
#include <string>
#include <vector>

namespace game {

struct ServiceSettings {
  // The game's package identifier, as the store and the category document know it.
  static constexpr const char* kPackage = "com.quillon.coachvale";
  // Whether the device reports a connection (BUSGAME_OFFLINE=1 says none). Tests may force it.
  static bool NetworkAvailable();
  static std::optional<bool> networkOverride;
  // BUSGAME_FILEHOST_DIR: the bundled file host's folder (default: built next to the game).
  static std::string LocalFileHostDir();
  // No BUSGAME_FILE_HOST: the game reads the bundled file host.
  static bool UsesLocalFileHost();
  // BUSGAME_FILE_HOST: the file host holding the configuration documents and pictures. When it is
  // not set the game reads its own copies from the install folder (LocalFileHostDir), so an
  // offline start has a menu picture at once.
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
