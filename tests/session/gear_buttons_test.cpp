// The drive and reverse buttons show which direction is selected: the chosen one lit, the other
// unlit, following the "Drive" key whoever writes it.
#include "SessionFixture.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

class GearButtons : public SessionFixture {};

TEST_F(GearButtons, PicturesFollowTheDriveKey) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  auto* drive = GameObject::Find("drive")->GetComponent<ScreenPicture>();
  auto* reverse = GameObject::Find("reverse")->GetComponent<ScreenPicture>();
  const auto driveLit = Texture::Art("hudDriveOn"), driveUnlit = Texture::Art("hudDriveOff");
  const auto revLit = Texture::Art("hudReverseOn"), revUnlit = Texture::Art("hudReverseOff");
  ASSERT_NE(driveLit, driveUnlit);
  ASSERT_NE(revLit, revUnlit);
  // The level starts in forward gear.
  EXPECT_EQ(drive->texture, driveLit);
  EXPECT_EQ(reverse->texture, revUnlit);
  struct Step {
    const char* how;  // a button tapped, or nothing and "Drive" written directly
    int set;
    bool forward;
  } steps[] = {{"reverse", -1, false}, {"reverse", -1, false}, {"drive", -1, true},
               {nullptr, 1, false},    {nullptr, 0, true},     {nullptr, 7, false}};
  for (const Step& s : steps) {
    if (s.how)
      Tap(s.how);
    else
      PlayerPrefs::SetInt("Drive", s.set);
    Frames(1);
    SCOPED_TRACE(s.how ? s.how : ("Drive = " + std::to_string(s.set)).c_str());
    EXPECT_EQ(drive->texture, s.forward ? driveLit : driveUnlit);
    // Reverse is lit only for 1: an unknown value lights neither.
    bool reverseLit = PlayerPrefs::GetInt("Drive") == 1;
    EXPECT_EQ(reverse->texture, reverseLit ? revLit : revUnlit);
  }
}

}  // namespace
