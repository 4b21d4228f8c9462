/*
 * Reads the bus list from JSON into BusSpec records. ParseBusCatalogue checks the document and
 * passes its objects to ParseOne, which lays the keys it finds over the defaults of BusSpec and
 * finishes with Rate. BusCatalogue runs the same parser once on the data file and keeps the result
 * for the life of the program. A value of the wrong type raises a JSON exception inside these
 * helpers, and ParseBusCatalogue turns that into an error text.
 */
#include "game/vehicle/BusCatalogue.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

namespace game {

namespace {
using nlohmann::json;

// Anything but an array of at least three entries gives the default; a missing fourth entry means
// opaque, so [1, 0.5, 0] gets alpha 1.
engine::Color ColourOf(const json& j, engine::Color def) {
  if (!j.is_array() || j.size() < 3) return def;
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.f};
}

engine::WheelFrictionCurve CurveOf(const json& j) {
  engine::WheelFrictionCurve c;
  c.extremumSlip = j.value("extremumSlip", c.extremumSlip);
  c.extremumValue = j.value("extremumValue", c.extremumValue);
  c.asymptoteSlip = j.value("asymptoteSlip", c.asymptoteSlip);
  c.asymptoteValue = j.value("asymptoteValue", c.asymptoteValue);
  c.stiffness = j.value("stiffness", c.stiffness);
  return c;
}

// The bus page's bars. Fixed scales rather than ranks across the list, so a bus added later does
// not change the bars of the others.
void Rate(BusSpec& b) {
  // A top speed of 80 or less rates 0 and 180 or more rates 1; the default 110 rates 0.3.
  b.speedRating = engine::Mathf::Clamp01((b.maxSpeed - 80.f) / 100.f);
  // Pull-away acceleration of the driven axle at full torque, m/s².
  float radius = b.drive == 0 ? b.radiusFront : b.radiusRear;
  // Two driven wheels push with torque / radius. The defaults give 2 × 5000 / 0.5 / 9000 = 2.2,
  // which rates about 0.36. The floors keep a zero radius or mass from dividing by zero.
  float launch = 2.f * b.engineTorque / std::max(radius, 0.1f) / std::max(b.mass, 1.f);
  b.accelerationRating = engine::Mathf::Clamp01((launch - 1.5f) / 2.f);
  // Tyres weigh 70% and steering lock 30%. A peak grip of 1.0 with 22 degrees of lock gives 0.56 +
  // 0.21 = 0.77.
  b.gripRating = engine::Mathf::Clamp01(
      (b.sidewaysFriction.extremumValue * b.sidewaysFriction.stiffness - 0.6f) / 0.5f * 0.7f +
      (b.steerAngle - 15.f) / 10.f * 0.3f);
}

BusSpec ParseOne(const json& j) {
  BusSpec b;
  b.name = j.value("name", b.name);
  b.style = j.value("style", std::string("school"));
  b.price = j.value("price", 0);
  if (j.contains("body")) {
    const json& body = j["body"];
    b.length = body.value("length", b.length);
    b.width = body.value("width", b.width);
    b.height = body.value("height", b.height);
    b.decks = std::clamp(body.value("decks", b.decks), 1, 2);
    // A missing colour arrives in ColourOf as a JSON null, which is no array, so the default
    // stays.
    b.colour = ColourOf(body.value("colour", json()), b.colour);
    b.trim = ColourOf(body.value("trim", json()), b.trim);
    b.roof = ColourOf(body.value("roof", json()), b.roof);
  }
  b.mass = j.value("mass", b.mass);
  if (j.contains("centreOfMass") && j["centreOfMass"].size() == 3) {
    const json& c = j["centreOfMass"];
    b.centreOfMass = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()};
  }
  // Any text other than exactly "FWD" means rear drive.
  b.drive = j.value("drive", std::string("RWD")) == "FWD" ? 0 : 1;
  if (j.contains("wheels")) {
    const json& w = j["wheels"];
    b.track = w.value("track", b.track);
    b.frontAxle = w.value("frontAxle", b.frontAxle);
    b.rearAxle = w.value("rearAxle", b.rearAxle);
    b.extraRearAxles = w.value("extraRearAxles", std::vector<float>{});
    b.radiusFront = w.value("radiusFront", b.radiusFront);
    b.radiusRear = w.value("radiusRear", b.radiusRear);
    b.mountHeight = w.value("mountHeight", b.mountHeight);
    b.wheelMass = w.value("mass", b.wheelMass);
    b.suspensionDistance = w.value("suspensionDistance", b.suspensionDistance);
    b.spring = w.value("spring", b.spring);
    b.damper = w.value("damper", b.damper);
    b.targetPosition = w.value("targetPosition", b.targetPosition);
  }
  if (j.contains("friction")) {
    const json& f = j["friction"];
    if (f.contains("forward")) b.forwardFriction = CurveOf(f["forward"]);
    if (f.contains("sideways")) b.sidewaysFriction = CurveOf(f["sideways"]);
  }
  b.antiRoll = j.value("antiRoll", b.antiRoll);
  b.rollingResistance = j.value("rollingResistance", b.rollingResistance);
  b.wheelDamping = j.value("wheelDamping", b.wheelDamping);
  b.reverseSpeed = j.value("reverseSpeed", b.reverseSpeed);
  b.engineTorque = j.value("engineTorque", b.engineTorque);
  b.brake = j.value("brake", b.brake);
  b.maxSpeed = j.value("maxSpeed", b.maxSpeed);
  b.steerAngle = j.value("steerAngle", b.steerAngle);
  if (j.contains("torqueCurve") && j["torqueCurve"].is_array()) {
    for (const json& k : j["torqueCurve"]) {
      // A malformed key is skipped and the rest of the curve still loads.
      if (!k.is_array() || k.size() < 2) continue;
      b.torqueCurve.AddKey(k[0].get<float>(), k[1].get<float>());
    }
    // Smooth slopes through the keys, so the torque falls off evenly between gears.
    b.torqueCurve.SmoothTangents();
  }
  // Has to come last: it reads the final speed, torque, mass, radii, friction and steering angle.
  Rate(b);
  return b;
}
}  // namespace

// `out` is emptied first and is empty again on failure. List entries that are not objects are
// skipped, which moves later buses down an index.
bool ParseBusCatalogue(const std::string& text, std::vector<BusSpec>& out, std::string& error) {
  out.clear();
  // The false argument makes bad syntax return a discarded value instead of throwing.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("buses") || !doc["buses"].is_array()) {
    error = "not a bus list";
    return false;
  }
  try {
    for (const json& j : doc["buses"])
      if (j.is_object()) out.push_back(ParseOne(j));
  } catch (const json::exception& e) {
    out.clear();
    error = e.what();
    return false;
  }
  if (out.empty()) {
    error = "the bus list is empty";
    return false;
  }
  return true;
}

// The static is filled on the first call, and a failed load is kept as well: the empty list stays
// until the program restarts.
const std::vector<BusSpec>& BusCatalogue() {
  static const std::vector<BusSpec> buses = [] {
    std::vector<BusSpec> list;
    std::string text, error;
    std::string path = engine::Assets::DataPath("buses/buses.json");
    if (!engine::Assets::ReadText(path, text)) {
      engine::Log::Error("BusCatalogue: cannot read " + path);
      return list;
    }
    if (!ParseBusCatalogue(text, list, error)) engine::Log::Error("BusCatalogue: " + path + ": " + error);
    return list;
  }();
  return buses;
}

}  // namespace game
