/*
 * Answers the web-view plug-in's calls by switching in-game panels and opening addresses. Awake
 * registers one handler, which passes each call by name to Handle on the current instance. Preload
 * calls store a link, and a later request for the more-games panel falls back on the stored one.
 * Pictures and game links are read from AdManager when they are needed, so the panels show
 * whatever it holds at that moment.
 */
#include "game/services/DesktopWebView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/PluginBridge.h"
#include "game/services/AdManager.h"
#include "game/services/Toast.h"
#include "game/services/WebViewController.h"

namespace game {
using engine::AddressOpener;

DesktopWebView* DesktopWebView::instance = nullptr;

namespace {
// Works byte by byte, so a space becomes "%20" and a character of several UTF-8 bytes becomes
// several escapes. The unsigned char matters: std::isalnum is undefined for negative values.
std::string PercentEncode(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Room for exactly the percent sign, two hex digits and the terminator.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}
}  // namespace

// The whole link is encoded, so its own "?" and "&" stay inside the "u" parameter instead of
// starting new ones.
std::string DesktopWebView::SharePageFor(const std::string& url) {
  return "https://www.facebook.com/sharer/sharer.php?u=" + PercentEncode(url);
}

void DesktopWebView::Awake() {
  instance = this;
  if (MoreGamesView) MoreGamesView->SetActive(false);
  if (ExitView) ExitView->SetActive(false);
  // The handler captures nothing and looks up `instance` at each call, so a call without a live
  // instance returns false and touches no destroyed object.
  engine::PluginBridge::Serve(WebViewController::kPluginClass,
                              [](const std::string& m, const std::vector<std::string>& a) {
                                return instance && instance->Handle(m, a);
                              });
}

// Only the current instance withdraws the handler; an older one destroyed after its replacement
// woke must not cut the new one off.
void DesktopWebView::OnDestroy() {
  if (instance != this) return;
  instance = nullptr;
  engine::PluginBridge::Serve(WebViewController::kPluginClass, {});
}

bool DesktopWebView::Handle(const std::string& method, const std::vector<std::string>& args) {
  // An argument that was not passed reads as an empty string, so no branch indexes past the end.
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (method == "SetToastObj") return true;
  if (method == "ShowToastMessage") {
    Toast::Show(arg(0));
    return true;
  }
  if (method == "LoadDummyExitView") {
    exitLink_ = arg(0);
    return true;
  }
  if (method == "LoadDummyMoreGamesView") {
    mgLink_ = arg(0);
    return true;
  }
  if (method == "showMoreGamesView") {
    ShowMoreGamesPanel(arg(0));
    return true;
  }
  if (method == "showExitView") {
    ShowExitPanel();
    return true;
  }
  if (method == "hideWebView") {
    if (MoreGamesView) MoreGamesView->SetActive(false);
    if (ExitView) ExitView->SetActive(false);
    return true;
  }
  if (method == "FBShare") {
    if (arg(0).empty()) return false;
    return AddressOpener::Open(SharePageFor(arg(0)));
  }
  if (method == "shareIt") {
    std::string url = AdManager::instance ? AdManager::instance->ShareUrl : "";
    if (url.empty()) return false;
    return AddressOpener::Open(SharePageFor(url));
  }
  engine::Log::Write("web view: no method " + method);
  return false;
}

void DesktopWebView::ShowMoreGamesPanel(const std::string& link) {
  shownMgLink_ = link.empty() ? mgLink_ : link;
  const auto* pics = AdManager::instance ? &AdManager::instance->MgImgList : nullptr;
  std::vector<engine::GameObject*> shown;
  for (size_t i = 0; i < MoreGamesTiles.size(); ++i) {
    engine::GameObject* tile = MoreGamesTiles[i];
    if (!tile) continue;
    // A tile keeps the index of its picture. One without a loaded picture is hidden and left out
    // of `shown`, so the layout below closes the gap.
    bool has = pics && i < pics->size() && (*pics)[i];
    tile->SetActive(has);
    if (!has) continue;
    if (auto* img = tile->GetComponent<engine::UiImage>()) img->sprite = (*pics)[i];
    shown.push_back(tile);
  }
  // The games with a picture in rows of five at most, centred on the card between its title and
  // its button; a few games get bigger tiles.
  const int n = static_cast<int>(shown.size());
  const float size = n <= 4 ? 250.f : 180.f, gap = 28.f;
  // Rounds up: 7 games give 2 rows, the first of 5 and the second of 2.
  const int rows = (n + 4) / 5;
  for (int k = 0; k < n; ++k) {
    int row = k / 5, inRow = std::min(5, n - row * 5), col = k % 5;
    // Centres each row on its own count. Two tiles of 250 with the gap of 28 sit at -139 and 139;
    // with two rows of 180, y is 94 for the first and -114 for the second.
    float x = (static_cast<float>(col) - static_cast<float>(inRow - 1) * 0.5f) * (size + gap);
    float y = -10.f + (static_cast<float>(rows - 1) * 0.5f - static_cast<float>(row)) * (size + gap);
    if (auto* r = shown[static_cast<size_t>(k)]->GetComponent<engine::UiRect>()) r->SetAnchored({0.5f, 0.5f}, {x, y}, {size, size});
  }
  if (SeeAllBtn) SeeAllBtn->SetActive(AddressOpener::SchemeAllowed(shownMgLink_));
  if (MoreGamesView) MoreGamesView->SetActive(true);
}

// The exit panel shows one of the maker's games, the next one each time it opens.
void DesktopWebView::ShowExitPanel() {
  // Stays -1 unless a picture is found, so a click on the panel then opens nothing.
  exitGame_ = -1;
  if (ExitGameImg) {
    const auto* pics = AdManager::instance ? &AdManager::instance->MgImgList : nullptr;
    std::shared_ptr<engine::Texture> pic;
    if (pics && !pics->empty()) {
      int n = static_cast<int>(pics->size());
      int start = engine::PlayerPrefs::GetInt("LastShownMGIndex", -1) + 1;
      for (int k = 0; k < n && !pic; ++k) {
        // Wraps past the end and also brings a negative stored value into range: with 4 pictures,
        // 4 gives 0 and -3 gives 1. The loop skips empty entries and tries each picture once at
        // most.
        int i = ((start + k) % n + n) % n;
        if ((*pics)[static_cast<size_t>(i)]) {
          pic = (*pics)[static_cast<size_t>(i)];
          exitGame_ = i;
        }
      }
    }
    ExitGameImg->sprite = pic;
    ExitGameImg->gameObject()->SetActive(static_cast<bool>(pic));
  }
  if (ExitView) ExitView->SetActive(true);
}

// Pictures and links are separate lists, so a valid picture index may have no link; such a click
// does nothing.
void DesktopWebView::TileClick(int index) {
  if (!AdManager::instance) return;
  auto& links = AdManager::instance->MgLinkToList;
  if (index >= 0 && static_cast<size_t>(index) < links.size()) AddressOpener::Open(links[static_cast<size_t>(index)]);
}

void DesktopWebView::ExitGameClick() { TileClick(exitGame_); }

// Uses the link settled when the panel opened, so a preload arriving meanwhile does not change
// where the button leads.
void DesktopWebView::SeeAllClick() { AddressOpener::Open(shownMgLink_); }

}  // namespace game
