#include "game/services/ServiceSettings.h"

#include <cstdlib>

namespace game {
namespace {
std::string Setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}
}  // namespace

std::string ServiceSettings::FileHost() {
  std::string h = Setting("BUSGAME_FILE_HOST", "https://files.quillon-games.com/");
  if (h.back() != '/') h += '/';
  return h;
}

std::string ServiceSettings::PrivacyPolicyUrl() {
  return Setting("BUSGAME_PRIVACY_URL", "https://www.quillon-games.com/privacy-policy");
}

std::string ServiceSettings::CommonDocumentUrl() { return FileHost() + "ads2018/allcomman.xml"; }
std::string ServiceSettings::CategoryFolderUrl() { return FileHost() + "Quillon/categoryxml/"; }

}  // namespace game
