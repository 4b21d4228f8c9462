/*
 * Carries out the share and follow actions behind the social buttons. The follow actions go
 * through one helper that opens the page, stores a "used" key and schedules the coins. Shares go
 * to the web-view plug-in instead and store no key here.
 */
#include "game/services/SocialActions.h"

#include <cstdlib>

#include "engine/platform/AddressOpener.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/AdManager.h"
#include "game/services/WebViewController.h"

namespace game::SocialActions {
namespace {

std::string Setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Zero or negative amounts, or a missing AdManager, schedule nothing, so callers can pass 0 to
// mean no reward.
void GrantLater(int coins) {
  if (coins > 0 && AdManager::instance)
    AdManager::instance->StartCoroutine(
        AdManager::instance->AddCoinsWithDelay(2.f, coins, AdManager::RewardDescType::Sharing));
}

void Follow(const std::string& page, const char* key, int coins) {
  engine::AddressOpener::Open(page);
  // The key is stored at once, not after the coin delay: SocialBtnsController picks its next
  // button right after this returns and must already see the service as used.
  engine::PlayerPrefs::SetString(key, "true");
  GrantLater(coins);
}

}  // namespace

std::string FacebookPage() { return Setting("BUSGAME_FACEBOOK_URL", "https://www.facebook.com/quillongames"); }
std::string TwitterPage() { return Setting("BUSGAME_TWITTER_URL", "https://twitter.com/quillongames"); }
std::string YoutubePage() {
  return Setting("BUSGAME_YOUTUBE_URL", "https://www.youtube.com/@quillongames?sub_confirmation=1");
}
std::string InstagramPage() { return Setting("BUSGAME_INSTAGRAM_URL", "https://www.instagram.com/quillongames"); }

bool FacebookShare(int rewardCoins) {
  std::string url = AdManager::instance ? AdManager::instance->ShareUrl : "";
  if (!WebViewController::Call("FBShare", {url})) return false;
  GrantLater(rewardCoins);
  return true;
}

void FBLike(int rewardCoins) { Follow(FacebookPage(), "FacebookUsed", rewardCoins); }
void TwitterFollow(int rewardCoins) { Follow(TwitterPage(), "TwitterUsed", rewardCoins); }
void YoutubeSubscribe(int rewardCoins) { Follow(YoutubePage(), "YoutubeUsed", rewardCoins); }
void InstagramFollow(int rewardCoins) { Follow(InstagramPage(), "InstagramUsed", rewardCoins); }

void ShareIT() {
  // The reward kind travels as its enum number in decimal text, because plug-in arguments are
  // strings.
  WebViewController::Call("shareIt", {std::to_string(static_cast<int>(AdManager::RewardDescType::Sharing))});
}

}  // namespace game::SocialActions
