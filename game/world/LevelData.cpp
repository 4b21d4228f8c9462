/*
 * Converts towns and levels between JSON text and in-memory structures, and supplies the time
 * allowed for a level. On loading, a file is read whole, parsed, and walked field by field through
 * a Reader that remembers the first problem together with its path in the document. The parsed
 * structure is handed over only if no problem was recorded; otherwise the caller gets the error
 * text. The writers are the mirror image: they emit the keys the parsers look up, with
 * floating-point values rounded to two decimals, so a key renamed on one side must be renamed on
 * the other.
 */
#include "game/world/LevelData.h"
#include "game/world/LevelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace game {

namespace {

// ---- JSON reading with paths in the messages ----

class Reader {
 public:
  // The source name, a file path or a label chosen by the caller, becomes the prefix of the error
  // message. Getters return a fallback on failure instead of throwing, so parsing code can run
  // straight through and test ok() once at the end. A value obtained along the way means nothing
  // until ok() has been confirmed.
  explicit Reader(std::string source) : source_(std::move(source)) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Only the first error is kept, because later ones are often consequences of it. An empty path
  // stands for the document root and is shown as "/", so a town without a name gives "town.json:
  // /: missing field 'name'".
  void Fail(const std::string& path, const std::string& what) {
    if (error_.empty()) error_ = source_ + ": " + (path.empty() ? "/" : path) + ": " + what;
  }

  // Returns a pointer into the parsed document, so it must not outlive that document. An absent
  // optional key gives null without an error, but a parent that is not an object is an error even
  // when required is false. A key that is present with a JSON null counts as found, and the typed
  // getters then reject it.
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

  // The fallback is returned both for an absent optional field and after an error; only the error
  // makes ok() false. An optional field that is present still has to have the right type.
  float Num(const Json& o, const std::string& path, const char* key, float fallback = 0.f,
            bool required = true) {
    const Json* v = Field(o, path, key, required);
    if (!v) return fallback;
    if (!v->is_number()) {
      Fail(path + "/" + key, "expected a number");
      return fallback;
    }
    double d = v->get<double>();
    // The check is done on the double, before narrowing to float. Exactly 1e7 in either direction
    // is still accepted.
    if (!std::isfinite(d) || std::fabs(d) > 1e7) {
      Fail(path + "/" + key, "number out of range");
      return fallback;
    }
    return static_cast<float>(d);
  }

  int Int(const Json& o, const std::string& path, const char* key, int fallback = 0, bool required = true) {
    const Json* v = Field(o, path, key, required);
    if (!v) return fallback;
    // The JSON library decides this by how the number is written: 3 is a whole number, while 3.0
    // is stored as floating point and rejected.
    if (!v->is_number_integer()) {
      Fail(path + "/" + key, "expected a whole number");
      return fallback;
    }
    long long n = v->get<long long>();
    // Both limits are inclusive and fit a 32-bit int, so the narrowing cast below cannot change
    // the value.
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
    // size() counts bytes, so letters outside ASCII use up the limit faster. A string of exactly
    // 256 bytes passes.
    if (s.size() > 256) {
      Fail(path + "/" + key, "string longer than 256 characters");
      return {};
    }
    return s;
  }

  // Reads a named field holding exactly N numbers. The result starts zeroed, so an absent field
  // yields zeros.
  template <int N>
  std::array<float, N> Nums(const Json& o, const std::string& path, const char* key, bool required = true) {
    std::array<float, N> out{};
    const Json* v = Field(o, path, key, required);
    if (!v) return out;
    ReadNums<N>(*v, path + "/" + key, out);
    return out;
  }

  // Takes the array value itself rather than an object and a key, which suits lists of bare points
  // such as [[1,2,3],[4,5,6]] whose entries have no field name. On a bad entry it stops, leaving
  // the entries before it already copied into out.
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
    // The size is checked before the first callback, so an oversized array is refused without
    // building any elements.
    if (v->size() > kMaxArrayEntries) {
      Fail(p, "more than " + std::to_string(kMaxArrayEntries) + " entries");
      return;
    }
    // The ok() test in the condition ends the loop after the first failing element. The index
    // becomes part of the path, so the fourth road is reported as "/roads/3". Callbacks run before
    // Each returns, which is why callers can safely capture locals by reference.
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
  // Binary mode keeps the byte count from tellg equal to what read delivers; text mode on Windows
  // would translate line endings and make the two differ.
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot open the file";
    return false;
  }
  f.seekg(0, std::ios::end);
  std::streamoff size = f.tellg();
  // tellg returns -1 on failure, so this must come before the cast to size_t, which would turn -1
  // into a huge number.
  if (size < 0) {
    error = path + ": cannot read the file";
    return false;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<size_t>(size) > kMaxDataFileBytes) {
    error = path + ": file larger than " + std::to_string(kMaxDataFileBytes) + " bytes";
    return false;
  }
  f.seekg(0, std::ios::beg);
  out.assign(static_cast<size_t>(size), '\0');
  f.read(out.data(), size);
  // A read that delivers fewer bytes than requested sets the stream's fail state, so a file that
  // shrinks meanwhile is reported here. An empty file passes with empty text and is then refused
  // by ParseText as invalid JSON.
  if (!f) {
    error = path + ": cannot read the file";
    return false;
  }
  return true;
}

// Turns text into a JSON object or fills in error. The limit is tested here as well as in ReadFile
// because ParseTown and ParseLevel can be called directly with text that never came from a file.
bool ParseText(std::string_view text, const std::string& source, Json& out, std::string& error) {
  if (text.size() > kMaxDataFileBytes) {
    error = source + ": text larger than " + std::to_string(kMaxDataFileBytes) + " bytes";
    return false;
  }
  // With exceptions switched off, the parser signals a syntax error by returning a discarded
  // value, so that state must be tested before out is used.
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

// Counterpart of ReadGate. All five keys are required on reading, so they are written
// unconditionally.
Json GateJson(const Gate& g) {
  return Json{{"name", g.name},
              {"position", J3(g.position)},
              {"downEuler", J3(g.downEuler)},
              {"openEuler", J3(g.openEuler)},
              {"armLength", R2(g.armLength)}};
}

Box ReadBox(Reader& r, const Json& b, const std::string& p) {
  Box out;
  // The name is optional here, and BoxJson leaves the key out when it is empty, so an unnamed box
  // survives saving and loading unchanged.
  out.name = r.Str(b, p, "name", false);
  out.centre = r.Vec3(b, p, "centre");
  out.size = r.Vec3(b, p, "size");
  out.yaw = r.Num(b, p, "yaw");
  // After a failed read the size may be just the zero fallback, so it is judged only while ok()
  // holds. Zero is refused along with negative sizes on each of the three axes.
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
  // Braced initialisation evaluates its entries from left to right, so position is read before yaw
  // and the first error follows that order. The push_back calls with braces further down rely on
  // the same rule.
  return Pose{r.Vec3(o, p, "position"), r.Num(o, p, "yaw")};
}
Json PoseJson(const Pose& pose) { return Json{{"position", J3(pose.position)}, {"yaw", R2(pose.yaw)}}; }

FigureGroup ReadGroup(Reader& r, const Json& o, const std::string& p) {
  FigureGroup g;
  g.name = r.Str(o, p, "name");
  // The frame is read from the group object itself: position and yaw sit beside name and figures,
  // not in a nested object. GroupJson writes them back at the same level.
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
    // The tag is optional when read, so an empty one is omitted rather than written as an empty
    // string.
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
  // Both references are optional, and -1 marks a prop that has none. Zero is therefore a usable
  // id.
  out.road = r.Int(o, p, "road", -1, false);
  out.node = r.Int(o, p, "node", -1, false);
  return out;
}

Json PropJson(const Prop& pr) {
  Json j{{"kind", pr.kind}, {"tag", pr.tag}, {"position", J3(pr.position)}, {"size", J3(pr.size)}, {"yaw", R2(pr.yaw)}};
  // Writes the references only when they are set, so -1 never reaches the file and a missing key
  // reads back as -1. A prop with road 4 and no node gets "road": 4 and no "node" key.
  if (pr.road >= 0) j["road"] = pr.road;
  if (pr.node >= 0) j["node"] = pr.node;
  return j;
}

}  // namespace

// ---- level times ----

float LevelTimeSeconds(int level) {
  // Seconds for levels 1 to 30, stored from index 0, hence the level - 1 below: level 1 gives 70,
  // level 16 gives 205 and level 30 gives 200. The range test must stay in step with the table
  // length.
  static const int kTimes[30] = {70,  100, 130, 140, 150, 150, 210, 155, 225, 220, 185, 220, 215, 210, 210,
                                 205, 155, 170, 225, 220, 225, 210, 200, 205, 175, 240, 220, 190, 105, 200};
  if (level >= 1 && level <= 30) return static_cast<float>(kTimes[level - 1]);
  // Level 0 stands for free ride and has its own constant. Other numbers outside the table get 0
  // seconds.
  if (level == 0) return kFreeRideSeconds;
  return 0.f;
}

// Searches by the stored id, not by position in the list, and returns null when no node has it. If
// two nodes share an id, the first one wins. The pointer refers to the town's own element, so the
// town must outlive it.
const RoadNode* Town::node(int id) const {
  for (const auto& n : nodes)
    if (n.id == id) return &n;
  return nullptr;
}

// Same linear search and same null result as node(), over the roads.
const Road* Town::roadById(int id) const {
  for (const auto& r : roads)
    if (r.id == id) return &r;
  return nullptr;
}

// ---- Town I/O ----

Loaded<Town> ParseTown(std::string_view text, const std::string& source) {
  // Parses into the local Town and moves it into the result only at the end, so a failed load
  // never exposes a half-filled town. Until then, out carries at most an error text.
  Loaded<Town> out;
  Json j;
  if (!ParseText(text, source, j, out.error)) return out;
  Reader r(source);
  Town t;
  // Str runs before ok() is tested, so a missing or mistyped format keeps its own message, and
  // this one appears only for a string with the wrong content.
  if (r.Str(j, "", "format") != "busgame-town" && r.ok()) r.Fail("/format", "expected \"busgame-town\"");
  t.name = r.Str(j, "", "name");
  // The seed goes through Int and shares its limits, so 100000001 is rejected although the field
  // is wider.
  t.seed = static_cast<unsigned long long>(r.Int(j, "", "seed", 0));
  // Field reports a missing object itself, so skipping the block on null loses no error. The
  // nested getters are given "/extent" so that their messages show the full path.
  if (const Json* e = r.Field(j, "", "extent")) {
    t.extentMin = r.Vec2(*e, "/extent", "min");
    t.extentMax = r.Vec2(*e, "/extent", "max");
  }
  if (const Json* rd = r.Field(j, "", "road")) {
    t.road.laneWidth = r.Num(*rd, "/road", "laneWidth");
    t.road.lanes = r.Int(*rd, "/road", "lanes");
    t.road.pavementWidth = r.Num(*rd, "/road", "pavementWidth");
    // Lane width and lane count must both be above zero. The pavement width is not part of this
    // test and may be zero.
    if (r.ok() && (t.road.laneWidth <= 0 || t.road.lanes <= 0)) r.Fail("/road", "lanes must have a width");
  }
  r.Each(j, "", "materials", [&](const Json& m, const std::string& p) {
    t.materials.push_back(TownMaterial{r.Int(m, p, "slot"), r.Str(m, p, "name"), r.Int(m, p, "texture")});
  });
  if (const Json* ts = r.Field(j, "", "textureSets")) {
    // Fills one set of exactly three names. The size is verified before the loop because dst has
    // three slots. Fail returns void, so returning its call both records the error and leaves the
    // lambda.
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
    // Points are bare three-number arrays, so they go through ReadNums with the path of the entry,
    // for example "/roads/3/points/0".
    r.Each(o, p, "points", [&](const Json& pt, const std::string& pp) {
      std::array<float, 3> a{};
      r.ReadNums<3>(pt, pp, a);
      rd.points.push_back({a[0], a[1], a[2]});
    });
    // Two points are the least that make a segment with a direction. A bad point also cuts the
    // list short, and the ok() test keeps that from being taken for a short road.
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
  // The rail line has no minimum number of points, unlike a road, so an empty list is accepted.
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
      // Only entries 0 and 1 are stored, but the counter goes on past them. A third gate therefore
      // never writes beyond the pair and still shows up in the count tested after the loop.
      if (gi < 2) s.gates[gi] = ReadGate(r, g, gp);
      ++gi;
    });
    if (r.ok() && gi != 2) r.Fail(p + "/gates", "expected two gates");
    t.crossings.push_back(s);
  });
  // This is the single gate between reading and handing over: the getters above may have returned
  // fallbacks, and this test keeps them from reaching the caller.
  if (!r.ok()) {
    out.error = r.error();
    return out;
  }
  out.value = std::move(t);
  return out;
}

// Inverse of ParseTown: lists keep their order, and an empty list is still written as an empty
// array because the parser requires the key to be present.
Json TownToJson(const Town& t) {
  Json j;
  j["format"] = "busgame-town";
  // The version here and the "traffic" entry under road are constants written for whoever reads
  // the file; ParseTown does not look at either, so changing them does not affect loading.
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
  // The key is "levelCrossings" in a town file, whereas a level file uses "crossings" for its own,
  // differently shaped entries. Two gates are written explicitly, matching the count the parser
  // insists on.
  for (const auto& s : t.crossings)
    xs.push_back(Json{{"id", s.id}, {"road", s.road}, {"position", J3(s.position)},
                      {"gates", Json::array({GateJson(s.gates[0]), GateJson(s.gates[1])})}});
  j["levelCrossings"] = xs;
  return j;
}

// Passes the path as the source name too, so parse errors begin with the file they came from.
Loaded<Town> LoadTown(const std::string& path) {
  Loaded<Town> out;
  std::string text;
  if (!ReadFile(path, text, out.error)) return out;
  return ParseTown(text, path);
}

// ---- Level I/O ----

Loaded<LevelData> ParseLevel(std::string_view text, const std::string& source) {
  // Follows the same scheme as ParseTown: fill a local, then hand it over only if the Reader has
  // no error.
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
  // The bus start is a nested object, so its keys are read from *b and the path is extended to
  // match.
  if (const Json* b = r.Field(j, "", "busPos")) l.busPos = ReadPose(r, *b, "/busPos");
  r.Each(j, "", "volumes", [&](const Json& o, const std::string& p) {
    Volume v;
    // Volume extends Box, so the shared fields are assigned through a base reference, and the two
    // fields of its own are filled in afterwards. The positive-size rule of ReadBox applies to
    // volumes as well.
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
    // The frame says which of two coordinate frames the anchor belongs to, and any other word is
    // refused here, so later code has just two cases to handle.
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
    // The approach and blockers areas are full boxes, so their sizes must be positive, and an
    // error inside one carries a path such as "/signals/0/approach/size".
    if (const Json* a = r.Field(o, p, "approach")) s.approach = ReadBox(r, *a, p + "/approach");
    if (const Json* b = r.Field(o, p, "blockers")) s.blockers = ReadBox(r, *b, p + "/blockers");
    l.signals.push_back(s);
  });
  r.Each(j, "", "crossings", [&](const Json& o, const std::string& p) {
    Crossing c;
    c.name = r.Str(o, p, "name");
    c.site = r.Int(o, p, "site");
    if (const Json* t = r.Field(o, p, "trigger")) c.trigger = ReadBox(r, *t, p + "/trigger");
    // Counts the gates as ParseTown does: the first two are stored, and any number other than two
    // is an error.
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
      // Waypoint speed is a whole number, so 12 loads and 12.5 is an error.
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
  // The budget is taken from the file as stored figures. Nothing is recomputed here, and levelTime
  // is not compared with LevelTimeSeconds.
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

// Inverse of ParseLevel. The result is a JSON value rather than text, so a caller can inspect it
// or pass it to DumpJson.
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
    // BoxJson takes the Box part of the volume, and the two extra keys are added to the same
    // object, giving the flat layout ParseLevel reads.
    Json b = BoxJson(v);
    b["component"] = v.component;
    b["bay"] = v.bay;
    vols.push_back(b);
  }
  j["volumes"] = vols;
  j["pickup"] = GroupJson(l.pickup);
  j["drop"] = GroupJson(l.drop);
  Json cams = Json::array();
  // Unlike box names and figure tags, an empty purpose is written out; the parser accepts the key
  // either way.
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
  // Counts are written as they are, and the remaining values go through R2, so a routeLength of
  // 812.3456 is saved as 812.35.
  j["budget"] = Json{{"levelTime", R2(b.levelTime)},           {"routeLength", R2(b.routeLength)},
                     {"turns", b.turns},                       {"signals", b.signals},
                     {"crossings", b.crossings},               {"driveSeconds", R2(b.driveSeconds)},
                     {"waitSeconds", R2(b.waitSeconds)},       {"boardingSeconds", R2(b.boardingSeconds)},
                     {"estimate", R2(b.estimate)},             {"margin", R2(b.margin)}};
  return j;
}

// A file that cannot be read returns here with the error from ReadFile; otherwise the outcome is
// that of ParseLevel, with the path as source name.
Loaded<LevelData> LoadLevel(const std::string& path) {
  Loaded<LevelData> out;
  std::string text;
  if (!ReadFile(path, text, out.error)) return out;
  return ParseLevel(text, path);
}

// Indents by two spaces and ends with a newline, giving text that is easy to compare line by line.
// By default the JSON library throws when a string is not valid UTF-8, which matters for names set
// in code rather than loaded from a file.
std::string DumpJson(const Json& j) { return j.dump(2) + "\n"; }

}  // namespace game
