#pragma once
// The share and follow actions of the services layer: each opens its page (or the plug-in's share
// call), remembers that the player used it, and grants its coins 2 s later through the services
// object's delayed grant.
#include <string>

namespace game::SocialActions {

// Shares the services object's `ShareUrl` through the web-view plug-in ("FBShare"). When the call
// cannot be made it returns false and grants nothing.
bool FacebookShare(int rewardCoins);
void FBLike(int rewardCoins);            // "FacebookUsed"
void TwitterFollow(int rewardCoins);     // "TwitterUsed"
void YoutubeSubscribe(int rewardCoins);  // "YoutubeUsed"
void InstagramFollow(int rewardCoins);   // "InstagramUsed"
void ShareIT();                          // the plug-in's "shareIt" with the sharing reward kind

// The maker's pages (settings: BUSGAME_FACEBOOK_URL, BUSGAME_TWITTER_URL, BUSGAME_YOUTUBE_URL,
// BUSGAME_INSTAGRAM_URL).
std::string FacebookPage();
std::string TwitterPage();
std::string YoutubePage();
std::string InstagramPage();

}  // namespace game::SocialActions
