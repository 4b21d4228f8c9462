/*
 * Turns strings into white textures and pixel sizes through SDL_ttf, and does the arithmetic that
 * places a box at an anchor. Drawing and measuring get their font from Face, which starts the
 * library on first use through EnsureInit and keeps one open face per size and weight. Finished
 * textures sit in a least-recently-used list with a hash index into it, and single-line sizes in a
 * map of their own. All of this is one process-wide State; Font::Reset empties it, and the next
 * use begins again with the font lookup.
 */
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

// Relies on the enum running row by row from the top, three to a row. LowerCenter is 7: 7 % 3 = 1
// gives x 0.5, and 7 / 3 = 2 gives y 0, so reordering TextAnchor breaks this and AlignmentOf.
Vector2 AnchorFraction(TextAnchor a) {
  int i = static_cast<int>(a);
  float fx = 0.5f * static_cast<float>(i % 3);
  float fy = 1.f - 0.5f * static_cast<float>(i / 3);
  return {fx, fy};
}

TextAlignment AlignmentOf(TextAnchor a) {
  switch (static_cast<int>(a) % 3) {
    case 0: return TextAlignment::Left;
    case 1: return TextAlignment::Center;
    default: return TextAlignment::Right;
  }
}

// Shares out the space left over by the anchor's fraction: a box 80 wide in an area 200 wide,
// centred, starts 60 in. A box larger than the area makes that space negative and sticks out,
// equally on both sides when centred.
Rect PlaceInRect(const Rect& area, Vector2 size, TextAnchor anchor) {
  Vector2 f = AnchorFraction(anchor);
  return {area.x + (area.width - size.x) * f.x, area.y + (area.height - size.y) * f.y, size.x, size.y};
}

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool FileExists(const std::string& p) { return std::ifstream(p).good(); }

// Holds what decides the pixels of a text. Colour is absent because the glyphs are drawn white and
// tinted later.
struct Key {
  std::string text;
  int size;
  bool bold;
  int wrap;
  int align;
  bool operator==(const Key&) const = default;
};
// Collisions cost only time, since Key's equality compares every field.
struct KeyHash {
  size_t operator()(const Key& k) const {
    size_t h = std::hash<std::string>()(k.text);
    h ^= std::hash<long long>()((static_cast<long long>(k.size) << 24) ^ (static_cast<long long>(k.wrap) << 3) ^
                                (k.bold ? 1 : 0) ^ (static_cast<long long>(k.align) << 1)) +
         0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

struct State {
  // The faces go with the process too (the textures free themselves).
  ~State() {
    // Faces have to be closed while the library is still running, so TTF_Quit comes last.
    for (auto& [k, f] : faces) TTF_CloseFont(f);
    if (TTF_WasInit()) TTF_Quit();
  }
  // Records the attempt, not its success, so a missing font is not looked for again on every call.
  bool initTried = false;
  bool ok = false;
  bool reported = false;
  std::string regularPath, boldPath;
  bool boldIsSynthetic = false;  // no bold file: the regular face with the bold style
  // Owns the faces: they are closed here in the destructor or in Font::Reset, and callers of Face
  // only borrow them.
  std::map<std::pair<int, bool>, TTF_Font*> faces;
  // Least recently used first.
  std::list<std::pair<Key, std::shared_ptr<Texture>>> lru;
  // Points into lru. List iterators survive splicing and the removal of other nodes, so an entry
  // goes stale only when its own node is erased; the two must be changed together.
  std::unordered_map<Key, std::list<std::pair<Key, std::shared_ptr<Texture>>>::iterator, KeyHash> index;
  // Sizes of single lines already measured: the HUD asks for the same texts every frame.
  std::unordered_map<Key, Vector2, KeyHash> measured;
};

State& S() {
  static State s;
  return s;
}

void ReportMissing(const std::string& why) {
  State& s = S();
  if (s.reported) return;
  s.reported = true;
  Log::Error("font: " + why + "; texts will not be drawn (set BUSGAME_FONT to a .ttf file)");
}

bool EnsureInit() {
  State& s = S();
  if (s.initTried) return s.ok;
  s.initTried = true;
  s.regularPath = Font::Path(false);
  s.boldPath = Font::Path(true);
  if (!FileExists(s.regularPath)) {
    ReportMissing("cannot open " + s.regularPath);
    return s.ok = false;
  }
  // A missing bold file is no failure: the regular file is opened in its place and Face adds the
  // style.
  if (!FileExists(s.boldPath)) {
    s.boldPath = s.regularPath;
    s.boldIsSynthetic = true;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) {
    ReportMissing(std::string("SDL_ttf did not start (") + TTF_GetError() + ")");
    return s.ok = false;
  }
  return s.ok = true;
}

// Failing to open one size clears ok, so later calls return null even for sizes already open,
// until Font::Reset.
TTF_Font* Face(int size, bool bold) {
  if (!EnsureInit() || size <= 0) return nullptr;
  State& s = S();
  auto key = std::make_pair(size, bold);
  auto it = s.faces.find(key);
  if (it != s.faces.end()) return it->second;
  TTF_Font* f = TTF_OpenFont((bold ? s.boldPath : s.regularPath).c_str(), size);
  if (!f) {
    ReportMissing("cannot load " + (bold ? s.boldPath : s.regularPath) + " (" + TTF_GetError() + ")");
    s.ok = false;
    return nullptr;
  }
  // The style stays with the face, so setting it once on opening is enough.
  if (bold && s.boldIsSynthetic) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  s.faces[key] = f;
  return f;
}

// The text's pixels, RGBA, and their size; empty when the font cannot draw it.
std::vector<uint8_t> RasterisePixels(TTF_Font* face, const Key& k, int& w, int& h) {
  w = h = 0;
  SDL_Color white{255, 255, 255, 255};
  // The plain call draws a single line, so a text with '\n' takes the wrapped one even without a
  // wrap width; a width of 0 there breaks at newlines only.
  bool multi = k.wrap > 0 || k.text.find('\n') != std::string::npos;
  SDL_Surface* surf = nullptr;
  if (multi) {
    int a = k.align == 1 ? TTF_WRAPPED_ALIGN_CENTER : k.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_LEFT;
    // Alignment is a setting of the face, which texts of the same size share, so it is set before
    // each wrapped draw.
    TTF_SetFontWrappedAlign(face, a);
    surf = TTF_RenderUTF8_Blended_Wrapped(face, k.text.c_str(), white, static_cast<Uint32>(std::max(0, k.wrap)));
  } else {
    surf = TTF_RenderUTF8_Blended(face, k.text.c_str(), white);
  }
  if (!surf) {
    Log::Error(std::string("font: cannot render text (") + TTF_GetError() + ")");
    return {};
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surf);
  if (!rgba) return {};
  w = rgba->w;
  h = rgba->h;
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < h; ++y) {
    // A surface row can be padded beyond w * 4 bytes, so rows are read by pitch and packed
    // tightly: 3 pixels take 12 bytes in px whatever the pitch.
    const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
    std::copy(row, row + static_cast<size_t>(w) * 4, px.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(w) * 4));
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return px;
}

std::shared_ptr<Texture> Rasterise(TTF_Font* face, const Key& k) {
  int w = 0, h = 0;
  std::vector<uint8_t> px = RasterisePixels(face, k, w, h);
  if (px.empty()) return nullptr;
  // Once on the GPU the picture lets its pixels go; should they be asked for again, the text is
  // drawn again (one at a time: the font library is not to be used from two threads at once).
  auto tex = Texture::Remakeable(w, h, std::move(px), [k] {
    static std::mutex drawing;
    std::lock_guard<std::mutex> lock(drawing);
    int w2 = 0, h2 = 0;
    // The face is looked up again, not captured, because Font::Reset may have closed the earlier
    // one. The key is captured by value for the same reason of lifetime.
    TTF_Font* f = Face(k.size, k.bold);
    return f ? RasterisePixels(f, k, w2, h2) : std::vector<uint8_t>{};
  }, "text");
  tex->repeat = false;
  tex->mipmaps = false;
  return tex;
}

}  // namespace

std::string Font::Path(bool bold) {
  if (const char* e = std::getenv("BUSGAME_FONT"); e && *e) return e;
  return bold ? kBold : kRegular;
}

bool Font::Available() { return Face(16, false) != nullptr; }

namespace {
// The font has no glyph for a tab and would draw a box: a tab is four spaces on screen.
std::string ExpandTabs(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out += "    ";
    else
      out += c;
  }
  return out;
}
}  // namespace

// Tabs are expanded before the key is built, so the recursion goes one level deep and a tab shares
// its cache entry with four spaces.
std::shared_ptr<Texture> Font::Render(const std::string& text, int sizePx, bool bold, int wrapWidth,
                                      TextAlignment align) {
  if (text.empty() || sizePx <= 0) return nullptr;
  if (text.find('\t') != std::string::npos) return Render(ExpandTabs(text), sizePx, bold, wrapWidth, align);
  TTF_Font* face = Face(sizePx, bold);
  if (!face) return nullptr;
  State& s = S();
  bool multi = wrapWidth > 0 || text.find('\n') != std::string::npos;
  // Settings that do not affect the picture are levelled out: a negative wrap becomes 0 and a
  // single line gets alignment 0, so a label drawn left and centred uses one texture.
  Key k{text, sizePx, bold, std::max(0, wrapWidth), multi ? static_cast<int>(align) : 0};
  auto it = s.index.find(k);
  if (it != s.index.end()) {
    // Moves the node to the recently used end without copying it, so the iterator in index stays
    // good.
    s.lru.splice(s.lru.end(), s.lru, it->second);
    return it->second->second;
  }
  auto tex = Rasterise(face, k);
  if (!tex) return nullptr;
  s.lru.emplace_back(k, tex);
  s.index[k] = std::prev(s.lru.end());
  // A clock or a counter makes a new string every frame; keep only the recent ones.
  while (s.lru.size() > kCacheLimit) {
    // The index entry goes first, because its key is read from the node about to be removed. A
    // caller still holding the texture keeps it alive.
    s.index.erase(s.lru.front().first);
    s.lru.pop_front();
  }
  return tex;
}

// Text of several lines is measured by rendering it, which also leaves the left-aligned picture in
// the cache. Single lines only ask the library for their size and make no texture.
Vector2 Font::Measure(const std::string& text, int sizePx, bool bold, int wrapWidth) {
  if (text.empty() || sizePx <= 0) return {0, 0};
  if (text.find('\t') != std::string::npos) return Measure(ExpandTabs(text), sizePx, bold, wrapWidth);
  bool multi = wrapWidth > 0 || text.find('\n') != std::string::npos;
  if (multi) {
    auto t = Render(text, sizePx, bold, wrapWidth);
    return t ? Vector2(static_cast<float>(t->width()), static_cast<float>(t->height())) : Vector2(0, 0);
  }
  State& s = S();
  Key key{text, sizePx, bold, 0, 0};
  if (auto it = s.measured.find(key); it != s.measured.end()) return it->second;
  TTF_Font* face = Face(sizePx, bold);
  if (!face) return {0, 0};
  int w = 0, h = 0;
  if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return {0, 0};
  if (s.measured.size() >= 4096) s.measured.clear();  // a bound for texts that keep changing
  return s.measured[std::move(key)] = Vector2(static_cast<float>(w), static_cast<float>(h));
}

float Font::LineHeight(int sizePx, bool bold) {
  TTF_Font* face = Face(sizePx, bold);
  return face ? static_cast<float>(TTF_FontLineSkip(face)) : 0.f;
}

// Closes the faces before quitting the library. boldIsSynthetic must be cleared too, since
// EnsureInit only ever sets it to true.
void Font::Reset() {
  State& s = S();
  for (auto& [k, f] : s.faces) TTF_CloseFont(f);
  s.faces.clear();
  s.lru.clear();
  s.index.clear();
  s.measured.clear();
  if (TTF_WasInit()) TTF_Quit();
  s.initTried = s.ok = s.reported = s.boldIsSynthetic = false;
}

size_t Font::cachedTextures() { return S().lru.size(); }

}  // namespace engine
