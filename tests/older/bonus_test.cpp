// The seven-day bonus board of the older menu, against a clock the test moves: across midnight,
// within a day, a week on, and backwards.
#include "OlderFixture.h"

using namespace engine;
using game::Menu;

namespace {

class OlderBonus : public OlderFixture {
 protected:
  // A start of the older menu on its title page; true when the bonus board is up.
  bool StartOnTitle() {
    Menu* m = OpenMenu(0);
    return m && Shown("dayBg");
  }
  // Taps day picture `day` (1..7) and lets the main page come in.
  void Claim(int day) {
    Click("day" + std::to_string(day));
    Frames(30);
  }
};

TEST_F(OlderBonus, ConsecutiveDaysMoveAlongTheBoardAndEachDayPaysOnce) {
  SetClock(2026, 3, 10, 23, 50);
  ASSERT_TRUE(StartOnTitle());
  EXPECT_EQ(Int("DayBonus"), 0);
  // Only the day that is due can be claimed.
  Click("day2");
  EXPECT_EQ(Int("Total_Coins"), 0);
  EXPECT_TRUE(Shown("dayBg"));
  Claim(1);
  EXPECT_EQ(Int("Total_Coins"), 500);
  EXPECT_EQ(Int("DayBonus"), 1);
  EXPECT_FALSE(Shown("dayBg"));
  EXPECT_NEAR(At("start_Career").y, 0.17f, 1e-4f) << "the main page comes in after the claim";
  EXPECT_EQ(TextOf("start_TotalCoins"), "500");

  // Later the same evening: nothing more.
  SetClock(2026, 3, 10, 23, 59);
  EXPECT_FALSE(StartOnTitle());
  Frames(20);
  EXPECT_NEAR(At("start_Career").y, 0.17f, 1e-4f) << "without a bonus the main page comes in by itself";

  // Just past midnight: the next day of the board, highlighted.
  SetClock(2026, 3, 11, 0, 1);
  ASSERT_TRUE(StartOnTitle());
  EXPECT_EQ(Int("DayBonus"), 1);
  auto* day2 = GameObject::Find("day2")->GetComponent<ScreenPicture>();
  auto* day3 = GameObject::Find("day3")->GetComponent<ScreenPicture>();
  EXPECT_GT(day2->color.a, day3->color.a);
  Claim(2);
  EXPECT_EQ(Int("Total_Coins"), 1500);
  EXPECT_EQ(Int("DayBonus"), 2);
}

TEST_F(OlderBonus, AClockSetBackwardsGivesNothingUntilItCatchesUp) {
  SetClock(2026, 3, 10, 9, 0);
  ASSERT_TRUE(StartOnTitle());
  Claim(1);
  SetClock(2026, 3, 11, 9, 0);
  ASSERT_TRUE(StartOnTitle());
  Claim(2);
  ASSERT_EQ(Int("Total_Coins"), 1500);

  // Back a day, then back a month: no board, and the record of the last grant stays.
  const int last = Int("TotalDays");
  for (auto [mo, d] : {std::pair{3u, 10u}, std::pair{2u, 11u}}) {
    SetClock(2026, mo, d, 9, 0);
    EXPECT_FALSE(StartOnTitle());
    EXPECT_EQ(Int("TotalDays"), last);
    EXPECT_EQ(Int("DayBonus"), 2);
  }
  // Forward to the day already paid: still nothing; the day after: day 3.
  SetClock(2026, 3, 11, 18, 0);
  EXPECT_FALSE(StartOnTitle());
  SetClock(2026, 3, 12, 8, 0);
  ASSERT_TRUE(StartOnTitle());
  EXPECT_EQ(Int("DayBonus"), 2);
  Claim(3);
  EXPECT_EQ(Int("Total_Coins"), 3500);
}

TEST_F(OlderBonus, AMissedDayStartsTheBoardAgainAndAnUnclaimedDayWaits) {
  SetClock(2026, 3, 10, 9, 0);
  ASSERT_TRUE(StartOnTitle());
  Claim(1);
  SetClock(2026, 3, 11, 9, 0);
  ASSERT_TRUE(StartOnTitle());
  // Day 2 not claimed: the app is left; the same day it is offered again.
  SetClock(2026, 3, 11, 21, 0);
  ASSERT_TRUE(StartOnTitle());
  EXPECT_EQ(Int("DayBonus"), 1);
  Claim(2);
  EXPECT_EQ(Int("Total_Coins"), 1500);

  // A week later the run is broken: day 1 again.
  SetClock(2026, 3, 18, 9, 0);
  ASSERT_TRUE(StartOnTitle());
  EXPECT_EQ(Int("DayBonus"), 0);
  Claim(1);
  EXPECT_EQ(Int("Total_Coins"), 2000);
}

TEST_F(OlderBonus, TheSeventhDayPaysTenThousandAndTheBoardStartsOver) {
  SetClock(2026, 3, 1, 9, 0);
  ASSERT_TRUE(StartOnTitle());
  const int coins[] = {500, 1000, 2000, 3000, 4000, 5000, 10000};
  int total = 0;
  for (int d = 1; d <= 7; ++d) {
    SCOPED_TRACE(d);
    if (d > 1) {
      SetClock(2026, 3, static_cast<unsigned>(d), 9, 0);
      ASSERT_TRUE(StartOnTitle());
    }
    Claim(d);
    total += coins[d - 1];
    EXPECT_EQ(Int("Total_Coins"), total);
  }
  EXPECT_EQ(Int("DayBonus"), 0);
  SetClock(2026, 3, 8, 9, 0);
  ASSERT_TRUE(StartOnTitle());
  EXPECT_EQ(Int("DayBonus"), 0);
}

}  // namespace
