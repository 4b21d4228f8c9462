#pragma once
// Driving figures of every bus of the catalogue on a flat road, printed as a table: 0 to 60,
// braking from 60, coasting from 60, top speed forward and in reverse (speed values, 3 × m/s).
namespace bench {

struct BusFigures {
  float zeroTo60 = 0.f;      // s
  float brake60Metres = 0.f;  // full brake from 60 to a stop
  float brake60Seconds = 0.f;
  float coast60Metres = 0.f;  // foot off the pedals from 60 to a stop (or to 3)
  float coast60Seconds = 0.f;
  float topForward = 0.f;     // full throttle for up to 60 s or 1.85 km
  float topReverse = 0.f;     // after 30 s of full throttle in reverse
};

BusFigures MeasureBus(int index);
void PrintBusFigures();

}  // namespace bench
