/*
 * Resolves service addresses and identifiers from environment variables, reading them afresh on
 * each call, with built-in fallbacks. The document addresses are built on top of the file host,
 * which itself falls back to a local folder.
 */
#include "game/services/ServiceSettings.h"

#include <cstdlib>

#ifndef BUSGAME_DEFAULT_FILEHOST_DIR
#define BUSGAME_DEFAULT_FILEHOST_DIR "filehost"
#endif

namespace game {
namespace {
// An empty variable counts as unset, so setting one to "" brings back the fallback.
std::string Setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}
}  // namespace

std::optional<bool> ServiceSettings::networkOverride;

bool ServiceSettings::NetworkAvailable() {
  // A forced value wins over the environment; without one, just the exact text "1" means offline.
  if (networkOverride) return *networkOverride;
  return Setting("BUSGAME_OFFLINE", "") != "1";
}

std::string ServiceSettings::LocalFileHostDir() { return Setting("BUSGAME_FILEHOST_DIR", BUSGAME_DEFAULT_FILEHOST_DIR); }

bool ServiceSettings::UsesLocalFileHost() { return Setting("BUSGAME_FILE_HOST", "").empty(); }

std::string ServiceSettings::FileHost() {
  std::string h = Setting("BUSGAME_FILE_HOST", "");
  if (h.empty()) h = "file://" + LocalFileHostDir();
  if (h.back() != '/') h += '/';
  return h;
}

std::string ServiceSettings::PrivacyPolicyUrl() {
  return Setting("BUSGAME_PRIVACY_URL", "https://www.quillon-games.com/privacy-policy");
}

std::string ServiceSettings::CommonDocumentUrl() { return FileHost() + "ads2018/allcomman.xml"; }
std::string ServiceSettings::CategoryFolderUrl() { return FileHost() + "Quillon/categoryxml/"; }

std::string ServiceSettings::LeaderboardId() { return Setting("BUSGAME_LEADERBOARD_ID", "CgkI4bXk9ZcHEAIQAQ"); }

std::vector<std::string> ServiceSettings::AchievementIds() {
  std::string all = Setting("BUSGAME_ACHIEVEMENT_IDS",
                            "CgkI4bXk9ZcHEAIQAg,CgkI4bXk9ZcHEAIQAw,CgkI4bXk9ZcHEAIQBA,CgkI4bXk9ZcHEAIQBQ,CgkI4bXk9ZcHEAIQBg");
  std::vector<std::string> out;
  size_t from = 0;
  // Empty items are dropped: "a,,b" gives a and b. After the last item, from becomes size + 1,
  // which ends the loop.
  while (from <= all.size()) {
    size_t comma = all.find(',', from);
    if (comma == std::string::npos) comma = all.size();
    if (comma > from) out.push_back(all.substr(from, comma - from));
    from = comma + 1;
  }
  return out;
}

}  // namespace game
