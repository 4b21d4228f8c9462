/*
 * Loads two configuration documents at start-up and copies their contents into AdManager. Awake
 * starts one coroutine for each. The common document leads to the more-games pictures, fetched in
 * turn and then handed to LCMoreGames. The category document sets the menu advert and the web-view
 * links, then loads the advert picture, after which the menu scene may open. AdManager is the
 * shared state, and it is looked up again after each wait because it may have gone meanwhile.
 */
#include "game/services/XMLReader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Texture.h"
#include "game/services/AdManager.h"
#include "game/services/ConfigDocument.h"
#include "game/services/SocialBtnsController.h"
#include "game/services/MenuAdPage.h"
#include "game/services/ServiceSettings.h"
#include "game/services/WebViewController.h"
#include "game/services/WelcomeGiftPage.h"

namespace game {
using namespace engine;

XMLReader* XMLReader::instance = nullptr;

namespace {

// The steps shared by both documents once the request is over: false when there is nothing to read.
bool ParseResponse(const WebRequest& req, pugi::xml_document& doc) {
  // Only a failed request returns false. A parse error is logged and still returns true, so
  // callers must cope with a node that is not there; pugixml gives an empty node in that case.
  if (!req.error().empty()) {
    Log::Error("---------- error DoSomething");
    Log::Write("configuration request " + req.url() + ": " + req.error());
    return false;
  }
  Log::Error("implement code");
  std::string why;
  if (!config::ParseDocument(req.text(), doc, why)) Log::Error("----------------Error loading :\n" + why);
  Log::Error("------------------------ loaded");
  return true;
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

void XMLReader::Awake() {
  instance = this;
  // The bundled file host is the only folder a file address may read from.
  WebRequest::SetLocalRoot(ServiceSettings::LocalFileHostDir());
  // The local root must be set before these start, because the default addresses are file
  // addresses under it.
  StartCoroutine(LoadAllCommonXML());
  StartCoroutine(LoadMenuAdXML());
}

void XMLReader::OnDestroy() {
  if (instance == this) instance = nullptr;
}

namespace {
// The bundled file host is on the device: it needs no connection.
bool CanFetch() { return ServiceSettings::UsesLocalFileHost() || ServiceSettings::NetworkAvailable(); }
}  // namespace

Routine XMLReader::LoadAllCommonXML() {
  if (!CanFetch() || !AdManager::instance) {
    Log::Write("No Internet Connection to get XML data");
    co_return;
  }
  Log::Error("------------------------XML Reader Start");
  auto req = WebRequest::Get(AdManager::instance->AllCommonUrl, WebRequest::Kind::Text);
  co_await WaitForRequest(req);
  if (!ParseResponse(*req, commonDoc_)) co_return;
  // MainNode is only a handle into commonDoc_, which is a member so that the node stays valid
  // after this coroutine ends.
  MainNode = commonDoc_.child("GameData");
  ReadAllCommonXmlData();
}

void XMLReader::ReadAllCommonXmlData() {
  Log::Error("---------- ReadingXmlData ------------");
  AdManager* ads = AdManager::instance;
  if (!ads) return;
  config::CommonResult r = config::ApplyCommonDocument(MainNode, *ads);
  commonStoppedAt_ = r.stoppedAt;
  // Set even when the document was read only in part; stoppedAt tells how far it got. The
  // more-games pictures need a complete read.
  commonApplied_ = true;
  if (!r.complete()) {
    Log::Write("common document read up to " + r.stoppedAt);
    return;
  }
  MoreGamesNode = MainNode.child("moregames");
  if (!r.hasMoreGames) return;
  // One empty slot per address, so each picture can be stored under its own index and a missing
  // one stays null for LCMoreGames to pass over.
  ads->MgImgList.assign(ads->MgImgLinkList.size(), nullptr);
  if (!ads->MgImgLinkList.empty()) StartCoroutine(DownloadImg(ads->MgImgLinkList[0], 0));
}

// Finds another slot with the same address whose picture is already loaded, or -1. With addresses
// A, B, A and slot 0 loaded, index 2 gives 0. If slot 0 had failed, the result is -1 and the
// address is tried again.
int XMLReader::IsFoundMGLink(int Index) const {
  AdManager* ads = AdManager::instance;
  if (!ads || Index < 0 || static_cast<size_t>(Index) >= ads->MgImgLinkList.size()) return -1;
  for (size_t i = 0; i < ads->MgImgLinkList.size() && i < ads->MgImgList.size(); ++i) {
    if (static_cast<int>(i) == Index) continue;
    if (ads->MgImgLinkList[i] == ads->MgImgLinkList[static_cast<size_t>(Index)] && ads->MgImgList[i]) return static_cast<int>(i);
  }
  return -1;
}

// The pictures are fetched one after another in list order; a repeated address is fetched once.
Routine XMLReader::DownloadImg(std::string url, int Index) {
  // The address is taken by value because the coroutine outlives its caller's expression and the
  // list it came from may change during a wait.
  while (AdManager::instance) {
    AdManager* ads = AdManager::instance;
    if (Index < 0 || static_cast<size_t>(Index) >= ads->MgImgList.size()) co_return;
    int match = IsFoundMGLink(Index);
    NextMGIndex = Index + 1;
    bool fetched = false;
    if (match >= 0) {
      ads->MgImgList[static_cast<size_t>(Index)] = ads->MgImgList[static_cast<size_t>(match)];
    } else {
      // Picture addresses may be relative to the common document.
      auto req = WebRequest::Get(WebRequest::Resolve(ads->AllCommonUrl, url), WebRequest::Kind::Picture);
      co_await WaitForRequest(req);
      ads = AdManager::instance;
      // The list may have been replaced by a shorter one during the wait, so the index is checked
      // again before it is written to.
      if (!ads || static_cast<size_t>(Index) >= ads->MgImgList.size()) co_return;
      std::string why = req->error();
      std::shared_ptr<Texture> pic;
      if (why.empty()) pic = Texture::Decode(req->text(), "moregames" + std::to_string(Index), kMaxPictureSide, &why);
      if (!pic) Log::Write("more-games picture " + std::to_string(Index) + " not loaded=" + why);
      // A failed picture is stored as null and does not stop the others.
      ads->MgImgList[static_cast<size_t>(Index)] = pic;
      fetched = true;
    }
    // Only pictures with an address to open are fetched. When the last of them has arrived the
    // panel gets its list: of all pictures, or of those with an address when some have none (a
    // tile that opens nothing is not offered).
    const int offered = static_cast<int>(std::min(ads->MgLinkToList.size(), ads->MgImgList.size()));
    // With 5 pictures and 3 link addresses, offered is 3, so the loop goes on after indexes 0 and
    // 1 and ends after 2.
    bool goOn = NextMGIndex < offered;
    if (fetched && !goOn && LCMoreGames::instance && !LCMoreGames::instance->IsCreatedMGList)
      LCMoreGames::instance->CreateMGList(offered);
    if (!goOn) co_return;
    Index = NextMGIndex;
    url = ads->MgImgLinkList[static_cast<size_t>(Index)];
  }
}

Routine XMLReader::LoadMenuAdXML() {
  if (!CanFetch() || !AdManager::instance) {
    Log::Write("No Internet Connection to get XML data");
    co_return;
  }
  Log::Error("------------------------XML Reader Start");
  auto req = WebRequest::Get(AdManager::instance->MenuAdUrl, WebRequest::Kind::Text);
  co_await WaitForRequest(req);
  if (!ParseResponse(*req, menuDoc_)) co_return;
  MainMenuAdNode = menuDoc_.child("games");
  ReadMenuAdXmlData();
}

void XMLReader::ReadMenuAdXmlData() {
  AdManager* ads = AdManager::instance;
  // This also catches a document that failed to parse or has no "games" node.
  if (!ads || !MainMenuAdNode) return;
  config::CategoryEntry e = config::ReadCategoryDocument(MainMenuAdNode, ServiceSettings::kPackage);
  Log::Write(e.foundPackage ? "---------- found" : "not found");
  // An incomplete entry leaves the earlier advert and links in AdManager untouched.
  if (!e.complete) return;
  // Addresses in the document may be relative to the document itself.
  ads->MenuAdImgLink = e.mimg.empty() ? "" : WebRequest::Resolve(ads->MenuAdUrl, e.mimg);
  ads->MenuAdLinkTo = e.linkto;
  ads->MgLink = e.MgLink;
  ads->ExitLink = e.exitLink;
  menuAdApplied_ = true;
  // Must follow the two link assignments above, since LoadDummyUrls sends those values to the
  // plug-in.
  if (WebViewController::instance) WebViewController::instance->LoadDummyUrls();
  // An empty picture address was kept empty rather than resolved, so this test can tell that there
  // is no advert to load.
  if (!ads->MenuAdImgLink.empty()) StartCoroutine(LoadMenuAd());
}

Routine XMLReader::LoadMenuAd() {
  if (!AdManager::instance) co_return;
  auto req = WebRequest::Get(AdManager::instance->MenuAdImgLink, WebRequest::Kind::Picture);
  co_await WaitForRequest(req);
  AdManager* ads = AdManager::instance;
  if (!ads) co_return;
  std::string why = req->error();
  std::shared_ptr<Texture> pic;
  if (why.empty()) pic = Texture::Decode(req->text(), "menuAd", kMaxPictureSide, &why);
  // Without a picture, the coroutine ends here and does not open the menu scene; any earlier
  // menuAdImg stays.
  if (!pic) {
    Log::Write("menuAd not loaded=" + why);
    co_return;
  }
  Log::Write(std::string("---------- OpenMenuScene from XML Reader is Menuloaded=") + TrueFalse(ads->IsMenuLoaded));
  // Stored before the page refresh and the scene opening below, so both come after the new picture
  // is in place.
  ads->menuAdImg = pic;
  if (MenuAdPage::instance) MenuAdPage::instance->SetMenuAdTexture();
  // While the gift page is showing, the menu must not open over it; closing that page moves
  // start-up on. The stored key must also say that the gift was received, so a first start is not
  // cut short by a fast download.
  bool giftShowing = WelcomeGiftPage::instance && WelcomeGiftPage::instance->showing();
  if (!giftShowing && PlayerPrefs::GetString("IsGotWelcomeGift", "false") == "true")
    ads->StartCoroutine(ads->OpenMenuScene(0.f, true));
}

}  // namespace game
