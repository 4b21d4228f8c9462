#include "game/world/LevelData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace game {

namespace {

// Plain root of squares: the numbers here are metres, far from overflow.
inline float Hypot(float a, float b) { return std::sqrt(a * a + b * b); }

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.f;

// ---- JSON reading with paths in the messages ----

class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void Fail(const std::string& path, const std::string& what) {
    if (error_.empty()) error_ = source_ + ": " + (path.empty() ? "/" : path) + ": " + what;
  }

  const Json* Field(const Json& o, const std::string& path, const char* key, bool required = true) {
    if (!o.is_object()) {
      Fail(path, "expected an object");
      return nullptr;
    }
    auto it = o.find(key);
    if (it == o.end()) {
      if (required) Fail(path, std::string("missing field '") + key + "'");
      return nullptr;
    }
    return &*it;
  }

  float Num(const Json& o, const std::string& path, const char* key, float fallback = 0.f,
            bool required = true) {
    const Json* v = Field(o, path, key, required);
    if (!v) return fallback;
    if (!v->is_number()) {
      Fail(path + "/" + key, "expected a number");
      return fallback;
    }
    double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e7) {
      Fail(path + "/" + key, "number out of range");
      return fallback;
    }
    return static_cast<float>(d);
  }

  int Int(const Json& o, const std::string& path, const char* key, int fallback = 0, bool required = true) {
    const Json* v = Field(o, path, key, required);
    if (!v) return fallback;
    if (!v->is_number_integer()) {
      Fail(path + "/" + key, "expected a whole number");
      return fallback;
    }
    long long n = v->get<long long>();
    if (n < -100000000LL || n > 100000000LL) {
      Fail(path + "/" + key, "number out of range");
      return fallback;
    }
    return static_cast<int>(n);
  }

  bool Bool(const Json& o, const std::string& path, const char* key, bool fallback = false,
            bool required = true) {
    const Json* v = Field(o, path, key, required);
    if (!v) return fallback;
    if (!v->is_boolean()) {
      Fail(path + "/" + key, "expected true or false");
      return fallback;
    }
    return v->get<bool>();
  }

  std::string Str(const Json& o, const std::string& path, const char* key, bool required = true) {
    const Json* v = Field(o, path, key, required);
    if (!v) return {};
    if (!v->is_string()) {
      Fail(path + "/" + key, "expected a string");
      return {};
    }
    std::string s = v->get<std::string>();
    if (s.size() > 256) {
      Fail(path + "/" + key, "string longer than 256 characters");
      return {};
    }
    return s;
  }

  template <int N>
  std::array<float, N> Nums(const Json& o, const std::string& path, const char* key, bool required = true) {
    std::array<float, N> out{};
    const Json* v = Field(o, path, key, required);
    if (!v) return out;
    ReadNums<N>(*v, path + "/" + key, out);
    return out;
  }

  template <int N>
  void ReadNums(const Json& v, const std::string& path, std::array<float, N>& out) {
    if (!v.is_array() || v.size() != N) {
      Fail(path, "expected an array of " + std::to_string(N) + " numbers");
      return;
    }
    for (int i = 0; i < N; ++i) {
      if (!v[static_cast<size_t>(i)].is_number() || !std::isfinite(v[static_cast<size_t>(i)].get<double>())) {
        Fail(path, "expected an array of " + std::to_string(N) + " numbers");
        return;
      }
      out[static_cast<size_t>(i)] = v[static_cast<size_t>(i)].get<float>();
    }
  }

  glm::vec3 Vec3(const Json& o, const std::string& path, const char* key, bool required = true) {
    auto a = Nums<3>(o, path, key, required);
    return {a[0], a[1], a[2]};
  }
  glm::vec2 Vec2(const Json& o, const std::string& path, const char* key) {
    auto a = Nums<2>(o, path, key);
    return {a[0], a[1]};
  }

  // Calls fn(element, elementPath) for each entry of an array field.
  template <class Fn>
  void Each(const Json& o, const std::string& path, const char* key, Fn fn, bool required = true) {
    const Json* v = Field(o, path, key, required);
    if (!v) return;
    std::string p = path + "/" + key;
    if (!v->is_array()) {
      Fail(p, "expected an array");
      return;
    }
    if (v->size() > kMaxArrayEntries) {
      Fail(p, "more than " + std::to_string(kMaxArrayEntries) + " entries");
      return;
    }
    for (size_t i = 0; i < v->size() && ok(); ++i) fn((*v)[i], p + "/" + std::to_string(i));
  }

 private:
  std::string source_;
  std::string error_;
};

double R2(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }
Json J3(glm::vec3 v) { return Json::array({R2(v.x), R2(v.y), R2(v.z)}); }
Json J2(glm::vec2 v) { return Json::array({R2(v.x), R2(v.y)}); }

bool ReadFile(const std::string& path, std::string& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot open the file";
    return false;
  }
  f.seekg(0, std::ios::end);
  std::streamoff size = f.tellg();
  if (size < 0) {
    error = path + ": cannot read the file";
    return false;
  }
  if (static_cast<size_t>(size) > kMaxDataFileBytes) {
    error = path + ": file larger than " + std::to_string(kMaxDataFileBytes) + " bytes";
    return false;
  }
  f.seekg(0, std::ios::beg);
  out.assign(static_cast<size_t>(size), '\0');
  f.read(out.data(), size);
  if (!f) {
    error = path + ": cannot read the file";
    return false;
  }
  return true;
}

bool ParseText(std::string_view text, const std::string& source, Json& out, std::string& error) {
  if (text.size() > kMaxDataFileBytes) {
    error = source + ": text larger than " + std::to_string(kMaxDataFileBytes) + " bytes";
    return false;
  }
  out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) {
    error = source + ": not valid JSON";
    return false;
  }
  if (!out.is_object()) {
    error = source + ": expected a JSON object at the top";
    return false;
  }
  return true;
}

// ---- element readers ----

Gate ReadGate(Reader& r, const Json& g, const std::string& p) {
  Gate out;
  out.name = r.Str(g, p, "name");
  out.position = r.Vec3(g, p, "position");
  out.downEuler = r.Vec3(g, p, "downEuler");
  out.openEuler = r.Vec3(g, p, "openEuler");
  out.armLength = r.Num(g, p, "armLength");
  return out;
}

Json GateJson(const Gate& g) {
  return Json{{"name", g.name},
              {"position", J3(g.position)},
              {"downEuler", J3(g.downEuler)},
              {"openEuler", J3(g.openEuler)},
              {"armLength", R2(g.armLength)}};
}

Box ReadBox(Reader& r, const Json& b, const std::string& p) {
  Box out;
  out.name = r.Str(b, p, "name", false);
  out.centre = r.Vec3(b, p, "centre");
  out.size = r.Vec3(b, p, "size");
  out.yaw = r.Num(b, p, "yaw");
  if (r.ok() && (out.size.x <= 0 || out.size.y <= 0 || out.size.z <= 0)) r.Fail(p + "/size", "sizes must be positive");
  return out;
}

Json BoxJson(const Box& b) {
  Json j;
  if (!b.name.empty()) j["name"] = b.name;
  j["centre"] = J3(b.centre);
  j["size"] = J3(b.size);
  j["yaw"] = R2(b.yaw);
  return j;
}

Pose ReadPose(Reader& r, const Json& o, const std::string& p) {
  return Pose{r.Vec3(o, p, "position"), r.Num(o, p, "yaw")};
}
Json PoseJson(const Pose& pose) { return Json{{"position", J3(pose.position)}, {"yaw", R2(pose.yaw)}}; }

FigureGroup ReadGroup(Reader& r, const Json& o, const std::string& p) {
  FigureGroup g;
  g.name = r.Str(o, p, "name");
  g.frame = ReadPose(r, o, p);
  r.Each(o, p, "figures", [&](const Json& f, const std::string& fp) {
    Figure fig;
    fig.name = r.Str(f, fp, "name");
    fig.tag = r.Str(f, fp, "tag", false);
    fig.local = r.Vec3(f, fp, "local");
    fig.localYaw = r.Num(f, fp, "localYaw");
    g.figures.push_back(fig);
  });
  return g;
}

Json GroupJson(const FigureGroup& g) {
  Json figs = Json::array();
  for (const auto& f : g.figures) {
    Json j{{"name", f.name}};
    if (!f.tag.empty()) j["tag"] = f.tag;
    j["local"] = J3(f.local);
    j["localYaw"] = R2(f.localYaw);
    figs.push_back(j);
  }
  return Json{{"name", g.name}, {"position", J3(g.frame.position)}, {"yaw", R2(g.frame.yaw)}, {"figures", figs}};
}

Prop ReadProp(Reader& r, const Json& o, const std::string& p) {
  Prop out;
  out.kind = r.Str(o, p, "kind");
  out.tag = r.Str(o, p, "tag");
  out.position = r.Vec3(o, p, "position");
  out.size = r.Vec3(o, p, "size");
  out.yaw = r.Num(o, p, "yaw");
  out.road = r.Int(o, p, "road", -1, false);
  out.node = r.Int(o, p, "node", -1, false);
  return out;
}

Json PropJson(const Prop& pr) {
  Json j{{"kind", pr.kind}, {"tag", pr.tag}, {"position", J3(pr.position)}, {"size", J3(pr.size)}, {"yaw", R2(pr.yaw)}};
  if (pr.road >= 0) j["road"] = pr.road;
  if (pr.node >= 0) j["node"] = pr.node;
  return j;
}

}  // namespace

// ---- level times ----

float LevelTimeSeconds(int level) {
  static const int kTimes[30] = {70,  100, 130, 140, 150, 150, 210, 155, 225, 220, 185, 220, 215, 210, 210,
                                 205, 155, 170, 225, 220, 225, 210, 200, 205, 175, 240, 220, 190, 105, 200};
  if (level >= 1 && level <= 30) return static_cast<float>(kTimes[level - 1]);
  if (level == 0) return kFreeRideSeconds;
  return 0.f;
}

const RoadNode* Town::node(int id) const {
  for (const auto& n : nodes)
    if (n.id == id) return &n;
  return nullptr;
}

const Road* Town::roadById(int id) const {
  for (const auto& r : roads)
    if (r.id == id) return &r;
  return nullptr;
}

// ---- Town I/O ----

Loaded<Town> ParseTown(std::string_view text, const std::string& source) {
  Loaded<Town> out;
  Json j;
  if (!ParseText(text, source, j, out.error)) return out;
  Reader r(source);
  Town t;
  if (r.Str(j, "", "format") != "busgame-town" && r.ok()) r.Fail("/format", "expected \"busgame-town\"");
  t.name = r.Str(j, "", "name");
  t.seed = static_cast<unsigned long long>(r.Int(j, "", "seed", 0));
  if (const Json* e = r.Field(j, "", "extent")) {
    t.extentMin = r.Vec2(*e, "/extent", "min");
    t.extentMax = r.Vec2(*e, "/extent", "max");
  }
  if (const Json* rd = r.Field(j, "", "road")) {
    t.road.laneWidth = r.Num(*rd, "/road", "laneWidth");
    t.road.lanes = r.Int(*rd, "/road", "lanes");
    t.road.pavementWidth = r.Num(*rd, "/road", "pavementWidth");
    if (r.ok() && (t.road.laneWidth <= 0 || t.road.lanes <= 0)) r.Fail("/road", "lanes must have a width");
  }
  r.Each(j, "", "materials", [&](const Json& m, const std::string& p) {
    t.materials.push_back(TownMaterial{r.Int(m, p, "slot"), r.Str(m, p, "name"), r.Int(m, p, "texture")});
  });
  if (const Json* ts = r.Field(j, "", "textureSets")) {
    auto set = [&](const char* key, std::array<std::string, 3>& dst) {
      const Json* a = r.Field(*ts, "/textureSets", key);
      if (!a) return;
      if (!a->is_array() || a->size() != 3) return r.Fail(std::string("/textureSets/") + key, "expected 3 names");
      for (size_t i = 0; i < 3; ++i) {
        if (!(*a)[i].is_string()) return r.Fail(std::string("/textureSets/") + key, "expected 3 names");
        dst[i] = (*a)[i].get<std::string>();
      }
    };
    set("normal", t.textures.normal);
    set("snow", t.textures.snow);
    set("county", t.textures.county);
  }
  r.Each(j, "", "nodes", [&](const Json& n, const std::string& p) {
    t.nodes.push_back(RoadNode{r.Int(n, p, "id"), r.Vec3(n, p, "position"), r.Str(n, p, "kind")});
  });
  r.Each(j, "", "roads", [&](const Json& o, const std::string& p) {
    Road rd;
    rd.id = r.Int(o, p, "id");
    rd.name = r.Str(o, p, "name");
    rd.from = r.Int(o, p, "from");
    rd.to = r.Int(o, p, "to");
    rd.material = r.Str(o, p, "material");
    r.Each(o, p, "points", [&](const Json& pt, const std::string& pp) {
      std::array<float, 3> a{};
      r.ReadNums<3>(pt, pp, a);
      rd.points.push_back({a[0], a[1], a[2]});
    });
    if (r.ok() && rd.points.size() < 2) r.Fail(p + "/points", "a road needs at least two points");
    t.roads.push_back(std::move(rd));
  });
  r.Each(j, "", "blocks", [&](const Json& o, const std::string& p) {
    t.blocks.push_back(Block{r.Int(o, p, "id"), r.Vec2(o, p, "min"), r.Vec2(o, p, "max"), r.Str(o, p, "use")});
  });
  r.Each(j, "", "buildings", [&](const Json& o, const std::string& p) {
    Building b;
    b.id = r.Str(o, p, "id");
    b.kind = r.Str(o, p, "kind");
    b.centre = r.Vec3(o, p, "centre");
    b.size = r.Vec3(o, p, "size");
    b.yaw = r.Num(o, p, "yaw");
    b.colour = r.Str(o, p, "colour");
    b.style = r.Str(o, p, "style");
    t.buildings.push_back(b);
  });
  r.Each(j, "", "parks", [&](const Json& o, const std::string& p) {
    t.parks.push_back(Park{r.Str(o, p, "name"), r.Vec3(o, p, "centre"), r.Vec2(o, p, "size"), r.Str(o, p, "material")});
  });
  r.Each(j, "", "trees", [&](const Json& o, const std::string& p) {
    t.trees.push_back(Tree{r.Vec3(o, p, "position"), r.Num(o, p, "height"), r.Num(o, p, "radius"), r.Str(o, p, "kind")});
  });
  r.Each(j, "", "lamps", [&](const Json& o, const std::string& p) {
    t.lamps.push_back(Lamp{r.Vec3(o, p, "position"), r.Num(o, p, "yaw"), r.Num(o, p, "height")});
  });
  r.Each(j, "", "parkedCars", [&](const Json& o, const std::string& p) {
    t.parkedCars.push_back(
        ParkedCar{r.Vec3(o, p, "position"), r.Num(o, p, "yaw"), r.Vec3(o, p, "size"), r.Str(o, p, "colour")});
  });
  if (const Json* rail = r.Field(j, "", "rail")) {
    t.rail.corridor = r.Num(*rail, "/rail", "corridor");
    r.Each(*rail, "/rail", "points", [&](const Json& pt, const std::string& pp) {
      std::array<float, 3> a{};
      r.ReadNums<3>(pt, pp, a);
      t.rail.points.push_back({a[0], a[1], a[2]});
    });
  }
  r.Each(j, "", "levelCrossings", [&](const Json& o, const std::string& p) {
    LevelCrossingSite s;
    s.id = r.Int(o, p, "id");
    s.road = r.Int(o, p, "road");
    s.position = r.Vec3(o, p, "position");
    size_t gi = 0;
    r.Each(o, p, "gates", [&](const Json& g, const std::string& gp) {
      if (gi < 2) s.gates[gi] = ReadGate(r, g, gp);
      ++gi;
    });
    if (r.ok() && gi != 2) r.Fail(p + "/gates", "expected two gates");
    t.crossings.push_back(s);
  });
  if (!r.ok()) {
    out.error = r.error();
    return out;
  }
  out.value = std::move(t);
  return out;
}

Json TownToJson(const Town& t) {
  Json j;
  j["format"] = "busgame-town";
  j["version"] = 1;
  j["name"] = t.name;
  j["seed"] = t.seed;
  j["extent"] = Json{{"min", J2(t.extentMin)}, {"max", J2(t.extentMax)}};
  j["road"] = Json{{"laneWidth", R2(t.road.laneWidth)},
                   {"lanes", t.road.lanes},
                   {"pavementWidth", R2(t.road.pavementWidth)},
                   {"traffic", "right"}};
  Json mats = Json::array();
  for (const auto& m : t.materials) mats.push_back(Json{{"slot", m.slot}, {"name", m.name}, {"texture", m.texture}});
  j["materials"] = mats;
  j["textureSets"] = Json{{"normal", t.textures.normal}, {"snow", t.textures.snow}, {"county", t.textures.county}};
  Json nodes = Json::array();
  for (const auto& n : t.nodes) nodes.push_back(Json{{"id", n.id}, {"position", J3(n.position)}, {"kind", n.kind}});
  j["nodes"] = nodes;
  Json roads = Json::array();
  for (const auto& r : t.roads) {
    Json pts = Json::array();
    for (auto p : r.points) pts.push_back(J3(p));
    roads.push_back(Json{{"id", r.id}, {"name", r.name}, {"from", r.from}, {"to", r.to}, {"material", r.material},
                         {"points", pts}});
  }
  j["roads"] = roads;
  Json blocks = Json::array();
  for (const auto& b : t.blocks)
    blocks.push_back(Json{{"id", b.id}, {"min", J2(b.min)}, {"max", J2(b.max)}, {"use", b.use}});
  j["blocks"] = blocks;
  Json bs = Json::array();
  for (const auto& b : t.buildings)
    bs.push_back(Json{{"id", b.id}, {"kind", b.kind}, {"centre", J3(b.centre)}, {"size", J3(b.size)},
                      {"yaw", R2(b.yaw)}, {"colour", b.colour}, {"style", b.style}});
  j["buildings"] = bs;
  Json parks = Json::array();
  for (const auto& p : t.parks)
    parks.push_back(Json{{"name", p.name}, {"centre", J3(p.centre)}, {"size", J2(p.size)}, {"material", p.material}});
  j["parks"] = parks;
  Json trees = Json::array();
  for (const auto& tr : t.trees)
    trees.push_back(Json{{"position", J3(tr.position)}, {"height", R2(tr.height)}, {"radius", R2(tr.radius)},
                         {"kind", tr.kind}});
  j["trees"] = trees;
  Json lamps = Json::array();
  for (const auto& l : t.lamps)
    lamps.push_back(Json{{"position", J3(l.position)}, {"yaw", R2(l.yaw)}, {"height", R2(l.height)}});
  j["lamps"] = lamps;
  Json cars = Json::array();
  for (const auto& c : t.parkedCars)
    cars.push_back(Json{{"position", J3(c.position)}, {"yaw", R2(c.yaw)}, {"size", J3(c.size)}, {"colour", c.colour}});
  j["parkedCars"] = cars;
  Json rpts = Json::array();
  for (auto p : t.rail.points) rpts.push_back(J3(p));
  j["rail"] = Json{{"corridor", R2(t.rail.corridor)}, {"points", rpts}};
  Json xs = Json::array();
  for (const auto& s : t.crossings)
    xs.push_back(Json{{"id", s.id}, {"road", s.road}, {"position", J3(s.position)},
                      {"gates", Json::array({GateJson(s.gates[0]), GateJson(s.gates[1])})}});
  j["levelCrossings"] = xs;
  return j;
}

Loaded<Town> LoadTown(const std::string& path) {
  Loaded<Town> out;
  std::string text;
  if (!ReadFile(path, text, out.error)) return out;
  return ParseTown(text, path);
}

// ---- Level I/O ----

Loaded<LevelData> ParseLevel(std::string_view text, const std::string& source) {
  Loaded<LevelData> out;
  Json j;
  if (!ParseText(text, source, j, out.error)) return out;
  Reader r(source);
  LevelData l;
  if (r.Str(j, "", "format") != "busgame-level" && r.ok()) r.Fail("/format", "expected \"busgame-level\"");
  l.number = r.Int(j, "", "level");
  l.freeRide = r.Bool(j, "", "freeRide");
  l.root = r.Str(j, "", "root");
  l.objsRoot = r.Str(j, "", "objsRoot");
  if (const Json* b = r.Field(j, "", "busPos")) l.busPos = ReadPose(r, *b, "/busPos");
  r.Each(j, "", "volumes", [&](const Json& o, const std::string& p) {
    Volume v;
    static_cast<Box&>(v) = ReadBox(r, o, p);
    v.component = r.Str(o, p, "component");
    v.bay = r.Str(o, p, "bay");
    l.volumes.push_back(v);
  });
  if (const Json* g = r.Field(j, "", "pickup")) l.pickup = ReadGroup(r, *g, "/pickup");
  if (const Json* g = r.Field(j, "", "drop")) l.drop = ReadGroup(r, *g, "/drop");
  r.Each(j, "", "cameras", [&](const Json& o, const std::string& p) {
    CameraAnchor c;
    c.name = r.Str(o, p, "name");
    c.frame = r.Str(o, p, "frame");
    c.position = r.Vec3(o, p, "position");
    c.euler = r.Vec3(o, p, "euler");
    c.purpose = r.Str(o, p, "purpose", false);
    if (r.ok() && c.frame != "world" && c.frame != "bus") r.Fail(p + "/frame", "expected \"world\" or \"bus\"");
    l.cameras.push_back(c);
  });
  r.Each(j, "", "obstacles", [&](const Json& o, const std::string& p) { l.obstacles.push_back(ReadProp(r, o, p)); });
  r.Each(j, "", "barriers", [&](const Json& o, const std::string& p) { l.barriers.push_back(ReadProp(r, o, p)); });
  r.Each(j, "", "signals", [&](const Json& o, const std::string& p) {
    Signal s;
    s.name = r.Str(o, p, "name");
    s.node = r.Int(o, p, "node");
    s.approachRoad = r.Int(o, p, "approachRoad");
    s.approachYaw = r.Num(o, p, "approachYaw");
    if (const Json* h = r.Field(o, p, "head")) s.head = ReadPose(r, *h, p + "/head");
    if (const Json* a = r.Field(o, p, "approach")) s.approach = ReadBox(r, *a, p + "/approach");
    if (const Json* b = r.Field(o, p, "blockers")) s.blockers = ReadBox(r, *b, p + "/blockers");
    l.signals.push_back(s);
  });
  r.Each(j, "", "crossings", [&](const Json& o, const std::string& p) {
    Crossing c;
    c.name = r.Str(o, p, "name");
    c.site = r.Int(o, p, "site");
    if (const Json* t = r.Field(o, p, "trigger")) c.trigger = ReadBox(r, *t, p + "/trigger");
    size_t gi = 0;
    r.Each(o, p, "gates", [&](const Json& g, const std::string& gp) {
      if (gi < 2) c.gates[gi] = ReadGate(r, g, gp);
      ++gi;
    });
    if (r.ok() && gi != 2) r.Fail(p + "/gates", "expected two gates");
    if (const Json* rs = r.Field(o, p, "rail")) {
      c.railFrom = r.Vec3(*rs, p + "/rail", "from");
      c.railTo = r.Vec3(*rs, p + "/rail", "to");
    }
    if (const Json* ts = r.Field(o, p, "trainStart")) c.trainStart = ReadPose(r, *ts, p + "/trainStart");
    l.crossings.push_back(c);
  });
  r.Each(j, "", "traffic", [&](const Json& o, const std::string& p) {
    TrafficRoute t;
    t.car = r.Str(o, p, "car");
    t.folder = r.Str(o, p, "folder");
    t.prefix = r.Str(o, p, "prefix");
    t.startWaypoint = r.Int(o, p, "startWaypoint");
    t.closed = r.Bool(o, p, "closed");
    r.Each(o, p, "waypoints", [&](const Json& w, const std::string& wp) {
      t.waypoints.push_back(Waypoint{r.Vec3(w, wp, "position"), r.Int(w, wp, "speed")});
    });
    l.traffic.push_back(std::move(t));
  });
  if (const Json* rt = r.Field(j, "", "route")) {
    l.route.pickupIndex = r.Int(*rt, "/route", "pickupIndex");
    r.Each(*rt, "/route", "points", [&](const Json& pt, const std::string& pp) {
      std::array<float, 3> a{};
      r.ReadNums<3>(pt, pp, a);
      l.route.points.push_back({a[0], a[1], a[2]});
    });
  }
  if (const Json* b = r.Field(j, "", "budget")) {
    const std::string p = "/budget";
    l.budget.levelTime = r.Num(*b, p, "levelTime");
    l.budget.routeLength = r.Num(*b, p, "routeLength");
    l.budget.turns = r.Int(*b, p, "turns");
    l.budget.signals = r.Int(*b, p, "signals");
    l.budget.crossings = r.Int(*b, p, "crossings");
    l.budget.driveSeconds = r.Num(*b, p, "driveSeconds");
    l.budget.waitSeconds = r.Num(*b, p, "waitSeconds");
    l.budget.boardingSeconds = r.Num(*b, p, "boardingSeconds");
    l.budget.estimate = r.Num(*b, p, "estimate");
    l.budget.margin = r.Num(*b, p, "margin");
  }
  if (!r.ok()) {
    out.error = r.error();
    return out;
  }
  out.value = std::move(l);
  return out;
}

Json LevelToJson(const LevelData& l) {
  Json j;
  j["format"] = "busgame-level";
  j["version"] = 1;
  j["level"] = l.number;
  j["freeRide"] = l.freeRide;
  j["root"] = l.root;
  j["objsRoot"] = l.objsRoot;
  j["busPos"] = PoseJson(l.busPos);
  Json vols = Json::array();
  for (const auto& v : l.volumes) {
    Json b = BoxJson(v);
    b["component"] = v.component;
    b["bay"] = v.bay;
    vols.push_back(b);
  }
  j["volumes"] = vols;
  j["pickup"] = GroupJson(l.pickup);
  j["drop"] = GroupJson(l.drop);
  Json cams = Json::array();
  for (const auto& c : l.cameras)
    cams.push_back(Json{{"name", c.name}, {"frame", c.frame}, {"position", J3(c.position)}, {"euler", J3(c.euler)},
                        {"purpose", c.purpose}});
  j["cameras"] = cams;
  Json obs = Json::array();
  for (const auto& p : l.obstacles) obs.push_back(PropJson(p));
  j["obstacles"] = obs;
  Json bars = Json::array();
  for (const auto& p : l.barriers) bars.push_back(PropJson(p));
  j["barriers"] = bars;
  Json sigs = Json::array();
  for (const auto& s : l.signals)
    sigs.push_back(Json{{"name", s.name}, {"node", s.node}, {"approachRoad", s.approachRoad},
                        {"approachYaw", R2(s.approachYaw)}, {"head", PoseJson(s.head)},
                        {"approach", BoxJson(s.approach)}, {"blockers", BoxJson(s.blockers)}});
  j["signals"] = sigs;
  Json xs = Json::array();
  for (const auto& c : l.crossings)
    xs.push_back(Json{{"name", c.name}, {"site", c.site}, {"trigger", BoxJson(c.trigger)},
                      {"gates", Json::array({GateJson(c.gates[0]), GateJson(c.gates[1])})},
                      {"rail", Json{{"from", J3(c.railFrom)}, {"to", J3(c.railTo)}}},
                      {"trainStart", PoseJson(c.trainStart)}});
  j["crossings"] = xs;
  Json traffic = Json::array();
  for (const auto& t : l.traffic) {
    Json wps = Json::array();
    for (const auto& w : t.waypoints) wps.push_back(Json{{"position", J3(w.position)}, {"speed", w.speed}});
    traffic.push_back(Json{{"car", t.car}, {"folder", t.folder}, {"prefix", t.prefix},
                           {"startWaypoint", t.startWaypoint}, {"closed", t.closed}, {"waypoints", wps}});
  }
  j["traffic"] = traffic;
  Json pts = Json::array();
  for (auto p : l.route.points) pts.push_back(J3(p));
  j["route"] = Json{{"pickupIndex", l.route.pickupIndex}, {"points", pts}};
  const TimeBudget& b = l.budget;
  j["budget"] = Json{{"levelTime", R2(b.levelTime)},           {"routeLength", R2(b.routeLength)},
                     {"turns", b.turns},                       {"signals", b.signals},
                     {"crossings", b.crossings},               {"driveSeconds", R2(b.driveSeconds)},
                     {"waitSeconds", R2(b.waitSeconds)},       {"boardingSeconds", R2(b.boardingSeconds)},
                     {"estimate", R2(b.estimate)},             {"margin", R2(b.margin)}};
  return j;
}

Loaded<LevelData> LoadLevel(const std::string& path) {
  Loaded<LevelData> out;
  std::string text;
  if (!ReadFile(path, text, out.error)) return out;
  return ParseLevel(text, path);
}

std::string DumpJson(const Json& j) { return j.dump(2) + "\n"; }

// ---- geometry ----

glm::vec3 HeadingDir(float yaw) { return {std::sin(yaw * kDeg), 0.f, std::cos(yaw * kDeg)}; }
glm::vec3 RightDir(float yaw) { return {std::cos(yaw * kDeg), 0.f, -std::sin(yaw * kDeg)}; }
float NormalizeYaw(float yaw) {
  float y = std::fmod(yaw, 360.f);
  if (y < 0) y += 360.f;
  if (y >= 360.f) y -= 360.f;
  return y;
}
float YawOf(glm::vec3 d) { return NormalizeYaw(std::atan2(d.x, d.z) / kDeg); }

namespace {
float Flat(glm::vec3 a, glm::vec3 b) { return Hypot(a.x - b.x, a.z - b.z); }
}  // namespace

RoadHit NearestRoad(const Town& town, glm::vec3 p) {
  RoadHit best;
  for (const auto& r : town.roads) {
    float along = 0.f;
    const float total = PolylineLength(r.points);
    for (size_t i = 0; i + 1 < r.points.size(); ++i) {
      glm::vec3 a = r.points[i], b = r.points[i + 1];
      glm::vec2 ab{b.x - a.x, b.z - a.z}, ap{p.x - a.x, p.z - a.z};
      float len2 = ab.x * ab.x + ab.y * ab.y;
      float len = std::sqrt(len2);
      float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
      glm::vec2 c{a.x + ab.x * t - p.x, a.z + ab.y * t - p.z};
      float d = Hypot(c.x, c.y);
      if (d < best.distance) {
        best.road = r.id;
        best.distance = d;
        glm::vec3 tan = len > 0 ? glm::vec3{ab.x / len, 0.f, ab.y / len} : glm::vec3{0, 0, 1};
        best.tangent = tan;
        // Right of the direction (tx, tz) is (tz, -tx).
        best.offset = ap.x * tan.z - ap.y * tan.x;
        best.along = along + t * len;
        best.toNode = std::min(best.along, total - best.along);
      }
      along += len;
    }
  }
  return best;
}

float DistanceToNearestNode(const Town& town, glm::vec3 p) {
  float best = 1e9f;
  for (const auto& n : town.nodes) best = std::min(best, Flat(n.position, p));
  return best;
}

float PolylineLength(const std::vector<glm::vec3>& pts) {
  float s = 0.f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) s += Flat(pts[i], pts[i + 1]);
  return s;
}

std::vector<glm::vec3> Resample(const std::vector<glm::vec3>& pts, float step) {
  std::vector<glm::vec3> out;
  if (pts.empty()) return out;
  out.push_back(pts.front());
  float carry = 0.f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    glm::vec3 a = pts[i], b = pts[i + 1];
    float len = Flat(a, b);
    float s = step - carry;
    while (s < len) {
      out.push_back(a + (b - a) * (s / len));
      s += step;
    }
    carry = len - (s - step);
  }
  if (Flat(out.back(), pts.back()) > 1e-3f) out.push_back(pts.back());
  return out;
}

bool InsideFootprint(glm::vec3 p, glm::vec3 centre, glm::vec3 size, float yaw, float grow) {
  glm::vec3 d = p - centre;
  glm::vec3 r = RightDir(yaw), f = HeadingDir(yaw);
  float x = d.x * r.x + d.z * r.z;
  float z = d.x * f.x + d.z * f.z;
  return std::fabs(x) <= size.x * 0.5f + grow && std::fabs(z) <= size.z * 0.5f + grow;
}

namespace {
float YawDelta(float from, float to) {
  float d = NormalizeYaw(to - from);
  return d > 180.f ? d - 360.f : d;
}
}  // namespace

int CountTurns(const std::vector<glm::vec3>& pts) {
  auto s = Resample(pts, 2.5f);
  if (s.size() < 3) return 0;
  std::vector<float> headings;
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (Flat(s[i], s[i + 1]) > 0.05f) headings.push_back(YawOf(s[i + 1] - s[i]));
  int turns = 0;
  float run = 0.f;
  int quiet = 0;
  for (size_t i = 1; i < headings.size(); ++i) {
    float d = YawDelta(headings[i - 1], headings[i]);
    if (std::fabs(d) > 1.5f) {
      if (run != 0.f && ((run > 0) != (d > 0))) {
        if (std::fabs(run) >= 45.f) ++turns;
        run = 0.f;
      }
      run += d;
      quiet = 0;
    } else if (++quiet >= 3) {
      if (std::fabs(run) >= 45.f) ++turns;
      run = 0.f;
    }
  }
  if (std::fabs(run) >= 45.f) ++turns;
  return turns;
}

// ---- the drop-off walk ----

namespace {
enum DropTest { kLess3Or300 = 0, kMore100 = 1, kLess100Or300 = 2, kLess5Or300 = 3, kMore270 = 4 };
}

bool DropRowPasses(int test, float yaw) {
  switch (test) {
    case kLess3Or300: return yaw < 3.f || yaw > 300.f;
    case kMore100: return yaw > 100.f;
    case kLess100Or300: return yaw < 100.f || yaw > 300.f;
    case kLess5Or300: return yaw < 5.f || yaw > 300.f;
    case kMore270: return yaw > 270.f;
    default: return false;
  }
}

DropRow DropRowFor(int level) {
  struct RowSpec {
    int pair;  // 0: 1+2, 1: 3+4, 2: 5+1
    int test;
    float step;
    int op;
    float delay;
  };
  static const RowSpec kRows[30] = {
      {0, kLess3Or300, 0.0375f, 1, 1.3f},   {1, kLess3Or300, 0.0375f, 2, 1.5f},   {2, kMore100, 0.0225f, 3, 1.2f},
      {0, kLess100Or300, 0.0375f, 1, 1.2f}, {1, kLess3Or300, 0.0375f, 2, 1.5f},   {2, kLess3Or300, 0.0375f, 3, 1.3f},
      {0, kLess3Or300, 0.0375f, 1, 1.5f},   {1, kMore100, 0.0375f, 2, 1.3f},      {2, kMore100, 0.0375f, 3, 1.5f},
      {0, kLess3Or300, 0.0375f, 1, 1.3f},   {1, kLess100Or300, 0.0375f, 2, 1.5f}, {2, kLess100Or300, 0.0375f, 3, 1.5f},
      {0, kLess100Or300, 0.0375f, 1, 1.5f}, {1, kMore100, 0.0375f, 2, 1.5f},      {2, kLess5Or300, 0.0375f, 3, 1.5f},
      {0, kLess5Or300, 0.0375f, 1, 1.5f},   {1, kMore100, 0.0375f, 2, 1.5f},      {2, kLess5Or300, 0.0375f, 3, 1.5f},
      {0, kMore100, 0.0375f, 1, 1.5f},      {1, kLess5Or300, 0.0375f, 2, 1.5f},   {2, kLess5Or300, 0.075f, 3, 1.5f},
      {0, kLess5Or300, 0.0375f, 1, 1.5f},   {1, kMore100, 0.0375f, 2, 1.5f},      {2, kMore270, 0.075f, 3, 1.5f},
      {0, kLess5Or300, 0.075f, 1, 1.5f},    {1, kLess5Or300, 0.075f, 2, 1.5f},    {2, kMore100, 0.075f, 3, 1.5f},
      {0, kMore100, 0.075f, 1, 1.5f},       {1, kLess5Or300, 0.075f, 2, 1.5f},    {2, kLess5Or300, 0.075f, 3, 1.5f},
  };
  DropRow row;
  if (level < 1 || level > 30) return row;
  const RowSpec& s = kRows[level - 1];
  static const int kPairs[3][3] = {{1, 2, 1}, {3, 4, 3}, {5, 1, 1}};
  row.first = kPairs[s.pair][0];
  row.second = kPairs[s.pair][1];
  row.tested = kPairs[s.pair][2];
  row.test = s.test;
  row.step = s.step;
  row.operation = s.op;
  row.delay = s.delay;
  return row;
}

namespace {
const Figure* FindFigure(const FigureGroup& g, const std::string& name) {
  for (const auto& f : g.figures)
    if (f.name == name) return &f;
  return nullptr;
}
glm::vec3 GroupToWorld(const FigureGroup& g, glm::vec3 local) {
  return g.frame.position + RightDir(g.frame.yaw) * local.x + glm::vec3{0, local.y, 0} + HeadingDir(g.frame.yaw) * local.z;
}
}  // namespace

DropWalk SimulateDropWalk(const LevelData& level, float sideStep) {
  DropWalk out;
  DropRow row = DropRowFor(level.number);
  const Figure* a = FindFigure(level.drop, "dropChar" + std::to_string(row.first));
  const Figure* b = FindFigure(level.drop, "dropChar" + std::to_string(row.second));
  const Figure* t = FindFigure(level.drop, "dropChar" + std::to_string(row.tested));
  if (!a || !b || !t) return out;
  glm::vec3 la = a->local, lb = b->local;
  float testedLocalYaw = t->localYaw;
  const int fps = 20;
  const int resetFrame = static_cast<int>(std::lround(row.delay * fps));
  const int endFrame = resetFrame + 2 * fps;
  bool firstPhase = false, secondPhase = false;
  for (int f = 0; f < endFrame; ++f) {
    if (f == resetFrame) testedLocalYaw = 0.f;
    bool side = DropRowPasses(row.test, NormalizeYaw(level.drop.frame.yaw + testedLocalYaw));
    (f < resetFrame ? firstPhase : secondPhase) = side;
    glm::vec3 d = side ? glm::vec3{sideStep, 0, 0} : glm::vec3{0, 0, row.step};
    la += d;
    lb += d;
    out.path.push_back(GroupToWorld(level.drop, la));
    out.pathSecond.push_back(GroupToWorld(level.drop, lb));
  }
  out.switches = firstPhase != secondPhase;
  return out;
}

// ---- time ----

TimeBudget EstimateTime(const LevelData& level) {
  TimeBudget b;
  b.levelTime = LevelTimeSeconds(level.freeRide ? 0 : level.number);
  b.routeLength = PolylineLength(level.route.points);
  b.turns = CountTurns(level.route.points);
  b.signals = static_cast<int>(level.signals.size());
  b.crossings = static_cast<int>(level.crossings.size());
  b.driveSeconds = b.routeLength / kCarefulSpeed + kTurnSeconds * static_cast<float>(b.turns);
  b.waitSeconds = kSignalSeconds * static_cast<float>(b.signals) + kCrossingSeconds * static_cast<float>(b.crossings);
  b.boardingSeconds = level.freeRide ? 0.f : kBoardingSeconds;
  b.estimate = b.driveSeconds + b.waitSeconds + b.boardingSeconds;
  b.margin = b.levelTime > 0 ? (b.levelTime - b.estimate) / b.levelTime : 0.f;
  return b;
}

// ---- checks ----

namespace {

std::string Fmt(const char* fmt, double a = 0, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

std::string At(glm::vec3 p) { return Fmt("(%.1f, %.1f)", p.x, p.z); }

// Box footprint corners on the ground.
std::array<glm::vec3, 4> Corners(const Box& b) {
  glm::vec3 r = RightDir(b.yaw) * (b.size.x * 0.5f), f = HeadingDir(b.yaw) * (b.size.z * 0.5f);
  return {b.centre + r + f, b.centre + r - f, b.centre - r + f, b.centre - r - f};
}

bool SegmentHitsFootprint(glm::vec3 a, glm::vec3 b, glm::vec3 centre, glm::vec3 size, float yaw, float grow) {
  float len = Flat(a, b);
  int n = std::max(1, static_cast<int>(std::ceil(len / 0.25f)));
  for (int i = 0; i <= n; ++i)
    if (InsideFootprint(a + (b - a) * (static_cast<float>(i) / n), centre, size, yaw, grow)) return true;
  return false;
}

// Distance from a point to a polyline on the ground.
float DistanceToPolyline(const std::vector<glm::vec3>& pts, glm::vec3 p, size_t first = 0, size_t last = ~size_t(0)) {
  float best = 1e9f;
  last = std::min(last, pts.size() ? pts.size() - 1 : 0);
  for (size_t i = first; i < last; ++i) {
    glm::vec3 a = pts[i], b = pts[i + 1];
    glm::vec2 ab{b.x - a.x, b.z - a.z}, ap{p.x - a.x, p.z - a.z};
    float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
    best = std::min(best, Hypot(a.x + ab.x * t - p.x, a.z + ab.y * t - p.z));
  }
  if (pts.size() == 1) best = Flat(pts[0], p);
  return best;
}

float PointToFootprint(glm::vec3 p, const Box& b) {
  glm::vec3 d = p - b.centre;
  glm::vec3 r = RightDir(b.yaw), f = HeadingDir(b.yaw);
  float x = std::fabs(d.x * r.x + d.z * r.z) - b.size.x * 0.5f;
  float z = std::fabs(d.x * f.x + d.z * f.z) - b.size.z * 0.5f;
  return Hypot(std::max(x, 0.f), std::max(z, 0.f));
}

bool SegmentsCross(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  auto cross = [](glm::vec3 o, glm::vec3 p, glm::vec3 q) { return (p.x - o.x) * (q.z - o.z) - (p.z - o.z) * (q.x - o.x); };
  float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Ground distance from a footprint to a polyline (between points first..last); 0 when they touch.
float BoxToPolyline(const std::vector<glm::vec3>& pts, const Box& b, size_t first = 0, size_t last = ~size_t(0)) {
  if (pts.empty()) return 1e9f;
  last = std::min(last, pts.size() - 1);
  auto c = Corners(b);
  const std::array<glm::vec3, 4> ring{c[0], c[1], c[3], c[2]};
  float best = PointToFootprint(pts[std::min(first, last)], b);
  for (size_t i = first; i < last; ++i) {
    glm::vec3 p = pts[i], q = pts[i + 1];
    best = std::min(best, PointToFootprint(q, b));
    for (size_t k = 0; k < 4; ++k)
      if (SegmentsCross(p, q, ring[k], ring[(k + 1) % 4])) return 0.f;
    for (auto corner : c) best = std::min(best, DistanceToPolyline(pts, corner, i, i + 1));
  }
  return best;
}

float JunctionRadius(const Town& t) { return t.road.halfWidth() + 4.0f; }

}  // namespace

float FootprintClearance(const std::vector<glm::vec3>& path, const Box& box) { return BoxToPolyline(path, box); }

std::vector<std::string> ValidateTown(const Town& town) {
  std::vector<std::string> problems;
  if (town.materials.size() != 7) problems.push_back("the town needs seven theme materials");
  for (size_t i = 0; i < town.materials.size(); ++i) {
    const auto& m = town.materials[i];
    int want = m.slot <= 3 ? 0 : (m.slot == 4 ? 1 : 2);
    if (m.slot != static_cast<int>(i) || m.texture != want)
      problems.push_back("material '" + m.name + "' does not take the texture its slot gets");
  }
  for (const auto* set : {&town.textures.normal, &town.textures.snow, &town.textures.county})
    for (const auto& name : *set)
      if (name.empty()) problems.push_back("a texture set has an empty name");
  for (const auto& r : town.roads) {
    const RoadNode* a = town.node(r.from);
    const RoadNode* b = town.node(r.to);
    if (!a || !b) {
      problems.push_back("road " + std::to_string(r.id) + " ends at a missing node");
      continue;
    }
    if (Flat(a->position, r.points.front()) > 0.01f || Flat(b->position, r.points.back()) > 0.01f)
      problems.push_back("road " + std::to_string(r.id) + " does not start and end on its nodes");
  }
  const float keep = town.road.halfWidth() + town.road.pavementWidth;
  for (const auto& bld : town.buildings) {
    Box b{bld.id, bld.centre, bld.size, bld.yaw};
    for (const auto& r : town.roads)
      if (BoxToPolyline(r.points, b) < keep) {
        problems.push_back("building " + bld.id + " stands on road or pavement of road " + std::to_string(r.id));
        break;
      }
  }
  return problems;
}

std::vector<std::string> ValidateLevel(const Town& town, const LevelData& level) {
  std::vector<std::string> problems;
  auto add = [&](const std::string& s) { problems.push_back(s); };
  const float half = town.road.halfWidth();
  const float busHalf = kBusWidth * 0.5f;

  // Names and tags the game looks up: each exactly once.
  std::map<std::string, int> names, tags;
  for (const auto& v : level.volumes) ++names[v.name];
  for (const auto& c : level.cameras) ++names[c.name];
  for (const auto& f : level.pickup.figures) {
    ++names[f.name];
    if (!f.tag.empty()) ++tags[f.tag];
  }
  for (const auto& f : level.drop.figures) {
    ++names[f.name];
    if (!f.tag.empty()) ++tags[f.tag];
  }
  auto once = [&](std::map<std::string, int>& m, const std::string& key, const char* what) {
    int n = m.count(key) ? m[key] : 0;
    if (n == 0) add(std::string("missing ") + what + " \"" + key + "\"");
    if (n > 1) add(std::string("duplicate ") + what + " \"" + key + "\" (" + std::to_string(n) + " times)");
  };
  auto never = [&](std::map<std::string, int>& m, const std::string& key, const char* what) {
    if (m.count(key)) add(std::string("the free ride must not carry ") + what + " \"" + key + "\"");
  };
  for (int i = 1; i <= 5; ++i) once(names, "CamLocation" + std::to_string(i), "camera anchor");
  if (level.freeRide) {
    for (int i = 1; i <= 4; ++i) never(names, "Trigger" + std::to_string(i), "stop volume");
    for (int i = 1; i <= 4; ++i) never(tags, "char" + std::to_string(i), "tag");
    never(tags, "bustop", "tag");
  } else {
    for (int i = 1; i <= 4; ++i) once(names, "Trigger" + std::to_string(i), "stop volume");
    for (int i = 1; i <= 4; ++i) once(tags, "char" + std::to_string(i), "tag");
    once(tags, "bustop", "tag");
    for (int i = 1; i <= 5; ++i) once(names, "dropChar" + std::to_string(i), "drop-off character");
  }
  for (const auto& v : level.volumes) {
    static const std::map<std::string, std::pair<std::string, std::string>> kWant = {
        {"Trigger1", {"ParkingTrigger", "pickup"}},
        {"Trigger2", {"ParkingTrigger2", "pickup"}},
        {"Trigger3", {"ParkingTrigger", "dropoff"}},
        {"Trigger4", {"ParkingTrigger2", "dropoff"}}};
    auto it = kWant.find(v.name);
    if (it == kWant.end()) {
      add("volume \"" + v.name + "\" is not a stop volume name");
    } else if (v.component != it->second.first || v.bay != it->second.second) {
      add("volume \"" + v.name + "\" must carry " + it->second.first + " in the " + it->second.second + " bay");
    }
  }

  // The start point lies on a road, in the right-hand lane.
  {
    RoadHit h = NearestRoad(town, level.busPos.position);
    if (h.distance > half - busHalf + 0.1f) add("the start point " + At(level.busPos.position) + " is off the road");
  }

  // Roads and junctions: a bus centre point is drivable when the bus body stays on the carriageway,
  // or inside a junction's mouth.
  auto drivable = [&](glm::vec3 p) {
    RoadHit h = NearestRoad(town, p);
    if (h.distance <= half - busHalf + 0.15f) return true;
    return DistanceToNearestNode(town, p) <= JunctionRadius(town);
  };

  if (!level.freeRide) {
    // ---- bays ----
    auto vol = [&](const std::string& n) -> const Volume* {
      for (const auto& v : level.volumes)
        if (v.name == n) return &v;
      return nullptr;
    };
    auto checkBay = [&](const char* frontName, const char* rearName, const char* bayName) {
      const Volume* f = vol(frontName);
      const Volume* r = vol(rearName);
      if (!f || !r) return;
      for (const Volume* v : {f, r}) {
        if (v->size.x < kBusWidth + 0.2f)
          add(std::string(v->name.c_str()) + Fmt(" is %.2f m wide; the bus needs %.2f", v->size.x, kBusWidth + 0.2f));
        if (v->size.y < 2.5f) add(v->name + Fmt(" is %.2f m high; the bus needs 2.5", v->size.y));
        if (v->size.z < 1.0f) add(v->name + Fmt(" is only %.2f m long", v->size.z));
        for (auto c : Corners(*v)) {
          RoadHit h = NearestRoad(town, c);
          float travel = std::fabs(YawDelta(YawOf(h.tangent), v->yaw));
          float side = travel < 90.f ? h.offset : -h.offset;  // positive: right of the bay's heading
          if (h.distance > half + 0.05f || side < -0.05f) {
            add(v->name + " corner " + At(c) + " is not on the kerb side of the road");
            break;
          }
        }
        RoadHit hc = NearestRoad(town, v->centre);
        float travel = std::fabs(YawDelta(YawOf(hc.tangent), v->yaw));
        if (std::min(travel, 180.f - travel) > 5.f) add(v->name + " is not lined up with its road");
        if (hc.toNode < JunctionRadius(town) + 3.f) add(v->name + " sits in a junction");
      }
      if (std::fabs(YawDelta(f->yaw, r->yaw)) > 5.f) add(std::string(bayName) + " volumes point different ways");
      glm::vec3 fwd = HeadingDir(r->yaw);
      glm::vec3 d = f->centre - r->centre;
      float along = d.x * fwd.x + d.z * fwd.z;
      float lateral = std::fabs(d.x * fwd.z - d.z * fwd.x);
      float outer = along + 0.5f * (f->size.z + r->size.z);
      float inner = along - 0.5f * (f->size.z + r->size.z);
      if (along <= 0) add(std::string(bayName) + ": the front volume must lie ahead of the rear one");
      if (lateral > 0.5f) add(std::string(bayName) + " volumes are not in one lane");
      if (outer < kBusLength + 1.f)
        add(std::string(bayName) + Fmt(" spans %.1f m; an %.0f m bus needs %.0f m", outer, kBusLength, kBusLength + 1.f));
      if (inner > kBusLength - 1.f || inner < 0.f)
        add(std::string(bayName) + Fmt(" volumes are %.1f m apart; the bus cannot touch both", inner));
    };
    checkBay("Trigger1", "Trigger2", "pick-up bay");
    checkBay("Trigger3", "Trigger4", "drop-off bay");

    // ---- route ----
    const auto& pts = level.route.points;
    if (pts.size() < 2) {
      add("the route has fewer than two points");
    } else {
      if (level.route.pickupIndex <= 0 || level.route.pickupIndex >= static_cast<int>(pts.size()) - 1)
        add("the route's pick-up index is outside the route");
      if (Flat(pts.front(), level.busPos.position) > 1.f) add("the route does not begin at the start point");
      auto bayCentre = [&](const char* a, const char* b) -> std::optional<glm::vec3> {
        const Volume* f = vol(a);
        const Volume* r = vol(b);
        if (!f || !r) return std::nullopt;
        return (f->centre + r->centre) * 0.5f;
      };
      auto pc = bayCentre("Trigger1", "Trigger2");
      auto dc = bayCentre("Trigger3", "Trigger4");
      size_t pi = static_cast<size_t>(std::clamp(level.route.pickupIndex, 0, static_cast<int>(pts.size()) - 1));
      if (pc && Flat(pts[pi], *pc) > 1.5f) add("the route's pick-up point is not in the pick-up bay");
      if (dc && Flat(pts.back(), *dc) > 1.5f) add("the route does not end in the drop-off bay");

      int offRoad = 0, wrongLane = 0, throughBuilding = 0;
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        glm::vec3 a = pts[i], b = pts[i + 1];
        float len = Flat(a, b);
        if (len < 1e-4f) continue;
        int n = std::max(1, static_cast<int>(std::ceil(len / 0.5f)));
        float yaw = YawOf(b - a);
        for (int k = 0; k <= n; ++k) {
          glm::vec3 p = a + (b - a) * (static_cast<float>(k) / n);
          RoadHit h = NearestRoad(town, p);
          if (!drivable(p)) {
            if (offRoad++ == 0) add("route segment " + std::to_string(i) + " leaves the road at " + At(p));
            continue;
          }
          if (DistanceToNearestNode(town, p) > JunctionRadius(town) + 3.f && h.distance <= half) {
            float travel = std::fabs(YawDelta(YawOf(h.tangent), yaw));
            float side = travel < 90.f ? h.offset : -h.offset;
            if (side < busHalf - 0.25f || side > half - busHalf + 0.25f) {
              if (wrongLane++ == 0) add("route segment " + std::to_string(i) + " is outside its lane at " + At(p));
            }
          }
        }
        for (const auto& bld : town.buildings)
          if (DistanceToPolyline({a, b}, bld.centre) < 0.75f * (bld.size.x + bld.size.z) &&
              SegmentHitsFootprint(a, b, bld.centre, bld.size, bld.yaw, 0.f)) {
            if (throughBuilding++ == 0)
              add("route segment " + std::to_string(i) + " passes through building " + bld.id);
          }
      }
      // Bays fire on touch, so the route may meet each bay only where it stops there. Driving to the
      // pick-up through the drop-off bay fails the level; coming back through the pick-up bay holds
      // the bus there for good; brushing either bay early stops the bus in the wrong place.
      std::vector<float> at(pts.size(), 0.f);
      for (size_t i = 1; i < pts.size(); ++i) at[i] = at[i - 1] + Flat(pts[i - 1], pts[i]);
      auto indexAt = [&](float d) {
        size_t i = 0;
        while (i + 1 < pts.size() && at[i + 1] <= d) ++i;
        return i;
      };
      const float total = at.back(), atPick = at[pi];
      auto touches = [&](const char* n, size_t from, size_t to) {
        const Volume* v = vol(n);
        return v && from < to && BoxToPolyline(pts, *v, from, to) < busHalf - 0.05f;
      };
      for (const char* n : {"Trigger3", "Trigger4"}) {
        if (touches(n, 0, pi)) add(std::string("the way to the pick-up drives through ") + n);
        else if (touches(n, pi, indexAt(total - 20.f))) add(std::string("the route passes through ") + n + " before its end");
      }
      for (const char* n : {"Trigger1", "Trigger2"}) {
        if (touches(n, 0, indexAt(atPick - 20.f))) add(std::string("the route brushes ") + n + " before the pick-up");
        size_t after = indexAt(atPick + 15.f) + 1;
        if (touches(n, after, pts.size() - 1)) add(std::string("the way after the pick-up drives back through ") + n);
      }
      // Obstacles and roadblocks stay out of the bus's path.
      auto clearOf = [&](const Prop& p, const char* what) {
        Box b{p.kind, p.position, p.size, p.yaw};
        float d = BoxToPolyline(pts, b);
        if (d < busHalf + 0.3f) add(std::string(what) + " (" + p.kind + ") at " + At(p.position) + " blocks the route");
      };
      for (const auto& o : level.obstacles) clearOf(o, "obstacle");
      for (const auto& o : level.barriers) clearOf(o, "roadblock");
    }

    // ---- children: walk along their group's +X into the bus standing in the bay ----
    if (const Volume* f = vol("Trigger1"); f && vol("Trigger2")) {
      glm::vec3 centre = (f->centre + vol("Trigger2")->centre) * 0.5f;
      glm::vec3 busSize{kBusWidth, 3.f, kBusLength};
      glm::vec3 dir = RightDir(level.pickup.frame.yaw);
      for (const auto& c : level.pickup.figures) {
        glm::vec3 p = GroupToWorld(level.pickup, c.local);
        if (c.tag == "bustop") {
          if (InsideFootprint(p, centre, busSize, f->yaw, 0.3f)) add("the bus stop marker stands in the bay");
          continue;
        }
        if (NearestRoad(town, p).distance < half + 0.2f) add(c.name + " waits on the road");
        bool reached = false;
        for (float s = 0.f; s <= 5.f && !reached; s += 0.1f) {
          glm::vec3 q = p + dir * s;
          if (InsideFootprint(q, centre, busSize, f->yaw)) reached = true;
          for (const auto& bld : town.buildings)
            if (InsideFootprint(q, bld.centre, bld.size, bld.yaw)) {
              add(c.name + " walks into building " + bld.id);
              s = 99.f;
              break;
            }
        }
        if (!reached) add(c.name + " (" + c.tag + ") does not walk into the bus within 5 m");
      }
    }

    // ---- drop-off walk by the level's row ----
    if (level.number >= 1 && level.number <= 30) {
      for (float step : {0.27f, 0.22f}) {
        DropWalk w = SimulateDropWalk(level, step);
        if (w.path.empty()) break;  // a missing character was reported above
        if (!w.switches) {
          add("the drop-off pair does not change direction when its rotation resets");
          break;
        }
        bool bad = false;
        for (const auto* path : {&w.path, &w.pathSecond})
          for (auto p : *path) {
            if (NearestRoad(town, p).distance < half + 0.2f) {
              add("a drop-off character walks onto the road at " + At(p));
              bad = true;
              break;
            }
            for (const auto& bld : town.buildings)
              if (Flat(p, bld.centre) < bld.size.x + bld.size.z && InsideFootprint(p, bld.centre, bld.size, bld.yaw)) {
                add("a drop-off character walks into building " + bld.id);
                bad = true;
                break;
              }
            if (bad) break;
          }
        if (bad) break;
      }
    }

    // ---- time ----
    TimeBudget b = EstimateTime(level);
    if (b.margin < kRequiredMargin)
      add(Fmt("the level is too long for its time: %.0f s estimated of %.0f s leaves %.0f%%", b.estimate,
              b.levelTime, b.margin * 100.0));
    if (std::fabs(b.estimate - level.budget.estimate) > 0.5f || std::fabs(b.margin - level.budget.margin) > 0.01f ||
        std::fabs(b.routeLength - level.budget.routeLength) > 1.f)
      add(Fmt("the recorded time budget is stale (estimate %.1f s, recorded %.1f s)", b.estimate,
              level.budget.estimate));
  }

  // ---- cameras ----
  for (const auto& c : level.cameras) {
    if (c.frame != "world") continue;
    for (const auto& bld : town.buildings)
      if (InsideFootprint(c.position, bld.centre, bld.size, bld.yaw, 0.5f) && c.position.y < bld.size.y + 1.f) {
        add(c.name + " is inside building " + bld.id);
        break;
      }
  }

  // ---- signals and crossings on roads; traffic on lanes, clear of roadblocks ----
  for (const auto& s : level.signals)
    if (!drivable(s.approach.centre)) add("signal " + s.name + " has its approach volume off the road");
  for (const auto& c : level.crossings) {
    if (c.site < 0 || c.site >= static_cast<int>(town.crossings.size())) {
      add("crossing " + c.name + " names no level crossing of the town");
      continue;
    }
    if (!drivable(c.trigger.centre)) add("crossing " + c.name + " has its trigger off the road");
  }
  for (const auto& t : level.traffic) {
    if (t.waypoints.size() < 3) {
      add("traffic route " + t.folder + " has fewer than three waypoints");
      continue;
    }
    if (t.startWaypoint < 0 || t.startWaypoint >= static_cast<int>(t.waypoints.size()))
      add("traffic route " + t.folder + " starts at a missing waypoint");
    std::vector<glm::vec3> loop;
    for (const auto& w : t.waypoints) loop.push_back(w.position);
    if (t.closed) loop.push_back(loop.front());
    for (auto p : Resample(loop, 1.f))
      if (!drivable(p)) {
        add("traffic route " + t.folder + " leaves the road at " + At(p));
        break;
      }
    for (const auto& bar : level.barriers) {
      Box b{bar.kind, bar.position, bar.size, bar.yaw};
      if (BoxToPolyline(loop, b) < 1.0f) {
        add("traffic route " + t.folder + " runs into the roadblock at " + At(bar.position));
        break;
      }
    }
  }
  return problems;
}

}  // namespace game
