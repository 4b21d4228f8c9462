/*
 * Switches two banners of one ad network so that they take turns on screen. Start loads both, and
 * later calls only change visibility or destroy them. The network is looked up through
 * AdController on each call and not kept, so while no controller exists the calls do nothing and
 * the two queries answer false. Timing rests on one named delayed call, which both show methods
 * cancel first.
 */
#include "game/services/bannerAd.h"

#include "game/services/AdController.h"

namespace game {

bannerAd* bannerAd::instance = nullptr;

AdNetwork* bannerAd::net() const { return AdController::instance ? AdController::instance->network(2) : nullptr; }

void bannerAd::Start() {
  if (AdNetwork* n = net()) {
    n->LoadBanner(BannerKind::Standard, BannerPosition::Top, bannerId);
    n->LoadBanner(BannerKind::MediumRectangle, BannerPosition::TopLeft, bannerId);
  }
}

void bannerAd::showBanner() {
  // Dropping a call still pending makes the 0.2 s count from the latest request, so two quick
  // requests lead to one delayed show.
  CancelInvoke("ShowStandardNow");
  HideMediumBanner();
  Invoke("ShowStandardNow", 0.2f);
}

void bannerAd::ShowStandardNow() {
  if (AdNetwork* n = net()) n->SetBannerVisible(BannerKind::Standard, true);
}

void bannerAd::showMediumBanner() {
  CancelInvoke("ShowStandardNow");  // a standard banner still on its way would cover it
  HideBanner();
  if (AdNetwork* n = net()) n->SetBannerVisible(BannerKind::MediumRectangle, true);
}

void bannerAd::HideBanner() {
  if (AdNetwork* n = net()) n->SetBannerVisible(BannerKind::Standard, false);
}

void bannerAd::HideMediumBanner() {
  if (AdNetwork* n = net()) n->SetBannerVisible(BannerKind::MediumRectangle, false);
}

void bannerAd::DestroyBanner() {
  if (AdNetwork* n = net()) n->DestroyBanner(BannerKind::Standard);
}

void bannerAd::DestroyMediumBanner() {
  if (AdNetwork* n = net()) n->DestroyBanner(BannerKind::MediumRectangle);
}

bool bannerAd::bannerShown() const { return net() && net()->IsBannerVisible(BannerKind::Standard); }
bool bannerAd::mediumBannerShown() const { return net() && net()->IsBannerVisible(BannerKind::MediumRectangle); }

// "ShowStandardNow" is also the string given to Invoke and CancelInvoke above; a rename has to
// change all of them together.
void bannerAd::RegisterOperations(engine::OperationTable<bannerAd>& t) {
  t.Add("showBanner", &bannerAd::showBanner);
  t.Add("showMediumBanner", &bannerAd::showMediumBanner);
  t.Add("HideBanner", &bannerAd::HideBanner);
  t.Add("HideMediumBanner", &bannerAd::HideMediumBanner);
  t.Add("DestroyBanner", &bannerAd::DestroyBanner);
  t.Add("DestroyMediumBanner", &bannerAd::DestroyMediumBanner);
  t.Add("ShowStandardNow", &bannerAd::ShowStandardNow);
}

}  // namespace game
