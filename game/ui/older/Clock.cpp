/*
 * Gives the current time from a held value or the system clock, and turns times into UTC day
 * numbers.
 */
#include "game/ui/older/Clock.h"

namespace game {

std::optional<UtcClock::TimePoint> UtcClock::set_;

UtcClock::TimePoint UtcClock::Now() { return set_ ? *set_ : std::chrono::system_clock::now(); }

long long UtcClock::DayNumber(TimePoint t) {
  // Flooring also rounds times before 1970 down: one second before the epoch is day -1, not 0.
  return std::chrono::floor<std::chrono::days>(t).time_since_epoch().count();
}

int UtcClock::DayOfMonth(TimePoint t) {
  std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(t)};
  return static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void UtcClock::Set(TimePoint t) { set_ = t; }

// Moving the clock also holds it, even if it was following the system until then.
void UtcClock::Advance(std::chrono::seconds by) { set_ = Now() + by; }

void UtcClock::UseSystem() { set_.reset(); }

}  // namespace game
