#include "game/services/ServiceSettings.h"

#include <cstdlib>

#ifndef BUSGAME_DEFAULT_FILEHOST_DIR
#define BUSGAME_DEFAULT_FILEHOST_DIR "filehost"
#endif

namespace game {
namespace {
std::string Setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}
}  // namespace

std::optional<bool> ServiceSettings::networkOverride;

bool ServiceSettings::NetworkAvailable() {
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

}  // namespace game
