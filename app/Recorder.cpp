/*
 * Writes a run's inputs and frame lengths as JSON lines, one object each. Open writes the head
 * with the seed and the drive, Feed and FrameDelta add lines as the run goes on, and End writes
 * the closing mark. Lines carry the current frame_, so the runner has to call SetFrame before
 * inputs for another frame arrive.
 */
#include "app/Recorder.h"

#include <nlohmann/json.hpp>

#include "app/Script.h"

namespace app {
using engine::InputFeed;
using nlohmann::json;

namespace {

// A position in 0..1 of `size` pixels, in full: the replay multiplies it back in double and lands
// on the very same float pixel.
double Fraction(float pixels, int size) { return static_cast<double>(pixels) / (size > 0 ? size : 1); }

json Point(engine::Vector2 px) {
  return json::array({Fraction(px.x, engine::Screen::width), Fraction(px.y, engine::Screen::height)});
}

const char* PhaseName(engine::TouchPhase p) {
  switch (p) {
    case engine::TouchPhase::Began: return "began";
    case engine::TouchPhase::Moved: return "moved";
    case engine::TouchPhase::Stationary: return "stationary";
    case engine::TouchPhase::Ended: return "ended";
    case engine::TouchPhase::Canceled: return "canceled";
  }
  return "moved";
}

}  // namespace

Recorder::~Recorder() {
  if (out_) std::fclose(out_);
}

bool Recorder::Open(const std::string& path, unsigned long long seed, int level, bool freeRide, std::string& error) {
  out_ = std::fopen(path.c_str(), "w");
  if (!out_) {
    error = "cannot write the recording " + path;
    return false;
  }
  frame_ = 0;
  json head = {{"seed", seed}};
  // A level of 0 means none was started and is left out.
  if (level > 0) head["level"] = level;
  if (freeRide) head["freeRide"] = true;
  Line(json{{"recorded", head}}.dump());
  return true;
}

// The body must be an object with at least one member, as its opening brace is cut off:
// {"dt":0.05} at frame 12 becomes {"frame": 12, "dt":0.05}.
void Recorder::Line(const std::string& body) {
  if (!out_) return;
  // "frame" first, as people write scripts.
  std::fprintf(out_, "{\"frame\": %ld, %s\n", frame_, body.c_str() + 1);
}

void Recorder::FrameDelta(long frame, double dt) {
  // The starting value of -1 is no real delta, so the first frame's is written.
  if (dt == lastDt_) return;
  lastDt_ = dt;
  // frame_ is put back afterwards, so inputs keep the frame that SetFrame chose.
  long keep = frame_;
  frame_ = frame;
  Line(json{{"dt", dt}}.dump(-1, ' ', false, json::error_handler_t::replace));
  frame_ = keep;
}

void Recorder::Feed(const InputFeed& f) {
  json j;
  switch (f.kind) {
    case InputFeed::Kind::Pointer: j[f.down ? "press" : "release"] = Point(f.pixels); break;
    case InputFeed::Kind::Move: j["move"] = Point(f.pixels); break;
    case InputFeed::Kind::Touch: j["touch"] = {{"id", f.fingerId}, {"phase", PhaseName(f.phase)}, {"pos", Point(f.pixels)}}; break;
    case InputFeed::Kind::Key: {
      std::string name = KeyName(f.key);
      // A key without a name could not be written as a key event, so nothing is recorded.
      if (name.empty()) return;
      j["key"] = name + (f.down ? "_down" : "_up");
      break;
    }
    case InputFeed::Kind::Tilt: j["tilt"] = {f.tilt.x, f.tilt.y, f.tilt.z}; break;
    case InputFeed::Kind::Axis: j["axis"] = {{"name", f.axis}, {"value", f.value}}; break;
  }
  Line(j.dump());
}

void Recorder::End(long frame) {
  if (!out_) return;
  frame_ = frame;
  Line(json{{"recorded", {{"end", true}}}}.dump());
  std::fclose(out_);
  // Cleared so that later lines are dropped and the destructor does not close the file twice.
  out_ = nullptr;
}

}  // namespace app
