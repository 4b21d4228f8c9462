#pragma once
// The wall clock the older menu's daily bonus reads: the real UTC time, or a time a test has set.
#include <chrono>
#include <optional>

namespace game {

class UtcClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  // The set time when there is one, else the system's.
  static TimePoint Now();
  // Whole days since 1970-01-01 UTC of a time (the calendar day the bonus board counts in).
  static long long DayNumber(TimePoint t);
  // Day of the month (1..31) of a time, in UTC.
  static int DayOfMonth(TimePoint t);

  // Tests: hold the clock at a time, move it (either way), or go back to the system clock.
  static void Set(TimePoint t);
  static void Advance(std::chrono::seconds by);
  static void UseSystem();

 private:
  static std::optional<TimePoint> set_;
};

}  // namespace game
