// Fuzz target for the configuration documents: any bytes as a common and a category document.
// Reading must never crash, hang or grow without bound, and what it writes must keep its shape.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/services/ConfigDocument.h"

namespace {

// The fields the documents write, as the services object has them.
struct Target {
  std::vector<int> RatingPopInLevels, SharingPopInLevels;
  int RateCoins = 0, ShareCoins = 0;
  std::vector<int> RotationAdsList{1, 2, 3}, RotationVideoAdsList{1, 2, 3};
  int resets = 0;
  void SetInitialAdIndex() { ++resets; }
  std::string RateDesc, ShareDesc;
  float LcAdDelay = 0, LfAdDelay = 0, PreLfAdDelay = 0, LsAdDelay = 0, UpgradeAdDelay = 0;
  int AdDelay = 90;
  float LastAdShownTime = -90;
  std::string ShareUrl;
  std::vector<int> AdInPages{1, 0, 0, 4, 0, 6};
  std::vector<std::string> MgImgLinkList, MgLinkToList;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  pugi::xml_document doc;
  std::string why;
  bool parsed = game::config::ParseDocument(text, doc, why);
  Check(parsed || !why.empty());

  Target t;
  game::config::CommonResult r = game::config::ApplyCommonDocument(doc.child("GameData"), t);
  Check(t.AdInPages.size() == 6);
  Check(t.MgImgLinkList.size() <= 10);
  Check(t.MgLinkToList.size() <= t.MgImgLinkList.size());
  Check(t.resets <= 1);
  Check(r.complete() || !r.hasMoreGames);
  Check(t.LcAdDelay == t.LcAdDelay && t.LastAdShownTime == -static_cast<float>(t.AdDelay));

  game::config::CategoryEntry e = game::config::ReadCategoryDocument(doc.child("games"), "com.quillon.coachvale");
  Check(e.complete || (!e.complete && e.exitLink.empty()));

  // The number readers on the raw bytes too.
  std::string_view head(text.data(), text.size() < 256 ? text.size() : 256);
  int v = 0;
  float f = 0;
  game::config::ParseInt(head, v);
  if (game::config::ParseFloat(head, f)) Check(f == f);
  std::vector<int> list;
  bool more = false;
  game::config::ParseIntList(head, list, 6, &more);
  Check(list.size() <= 6);
  return 0;
}
