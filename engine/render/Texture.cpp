/*
 * Holds RGBA pictures, four bytes a pixel, whose pixels are either given outright or made on the
 * first call to pixels(), from a maker function or an image file. Decode and Art read just the
 * header up front, so a picture's size is known before its pixels exist. ReleasePixels drops
 * pixels that can be made again, and the next pixels() call rebuilds them. The source (make_ or
 * path_), the bytes and the made_ flag are shared state under pendingLock_, which lets MakePixels
 * fill several textures from worker threads.
 */
#include "engine/render/Texture.h"

#include <atomic>
#include <map>
#include <thread>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : width_(width), height_(height), rgba_(std::move(rgba)), name_(std::move(name)) {}

std::shared_ptr<Texture> Texture::Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Widened before multiplying, so a large picture's byte count does not overflow int.
  std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  return std::make_shared<Texture>(width, height, std::move(px), "solid");
}

// Decodes at once and keeps neither path_ nor make_, so pixels() hands these bytes back as they
// are. The 4 asks for RGBA whatever the file holds; n receives the file's own channel count.
std::shared_ptr<Texture> Texture::LoadFile(const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    Log::Error("texture: cannot read " + path + " (" + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
    return nullptr;
  }
  std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return std::make_shared<Texture>(w, h, std::move(px), path);
}

namespace {

// A PNG's chunks are whole: each lies within the data, the critical ones (IHDR first, PLTE, IDAT,
// IEND last) carry the right checksum, and there is picture data. What a damaged or cut-off
// download looks like is caught here, before anything is decoded.
bool PngChunksWhole(const std::string& bytes) {
  // The CRC-32 table PNG checksums use, built on the first call; initialization of a function's
  // static is thread-safe.
  static const uint32_t* table = [] {
    static uint32_t t[256];
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Big-endian read: bytes 0, 0, 0, 13 give 13. The caller must make sure four bytes remain at
  // that place.
  auto u32 = [&](size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
  };
  size_t at = 8;  // after the signature
  bool first = true, data = false;
  // 12 is a chunk without its data: length, type and checksum, four bytes each.
  while (at + 12 <= bytes.size()) {
    const uint32_t length = u32(at);
    // Compared by subtraction so a huge length cannot wrap around; the loop condition keeps the
    // right side from going below zero. With 100 bytes and at = 33, at most 55 are allowed.
    if (length > bytes.size() - at - 12) return false;
    const std::string type = bytes.substr(at + 4, 4);
    // One test for two faults: a first chunk that is not IHDR, and a second IHDR later on.
    if (first != (type == "IHDR")) return false;
    first = false;
    if (type[0] >= 'A' && type[0] <= 'Z') {  // critical: its checksum must hold
      uint32_t c = 0xffffffffu;
      // The checksum covers the type and the data, not the length field.
      for (size_t i = at + 4; i < at + 8 + length; ++i)
        c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xffu] ^ (c >> 8);
      if ((c ^ 0xffffffffu) != u32(at + 8 + length)) return false;
    }
    if (type == "IDAT") data = true;
    // Whatever follows IEND is ignored.
    if (type == "IEND") return data;
    at += 12 + length;
  }
  return false;  // cut off before its end
}

}  // namespace

// Returns null with the reason in error, if given, or a texture with error cleared. A side equal
// to maxSide is accepted. Damage found only in the later decoding is logged there and does not
// reach error.
std::shared_ptr<Texture> Texture::Decode(const std::string& bytes, const std::string& name, int maxSide,
                                         std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::shared_ptr<Texture>();
  };
  if (bytes.empty()) return fail("no picture data");
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("picture data too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // The header first: a picture is decoded only when its size is within the limit.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return fail("not a PNG or JPEG picture");
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
    return fail("picture size " + std::to_string(w) + "x" + std::to_string(h) + " over the limit");
  // Only PNGs get the chunk walk; a JPEG has passed just the header check by now.
  static const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.compare(0, 8, kPngSignature) == 0 && !PngChunksWhole(bytes))
    return fail("cannot decode the picture (damaged or cut off)");
  if (error) error->clear();
  // The pixels are decoded when something first asks for them (a headless run never does), and
  // again from the kept file bytes after the renderer has let them go.
  auto encoded = std::make_shared<const std::string>(bytes);
  // The maker shares ownership of the file bytes, so it can run again long after the caller's
  // string is gone.
  return Deferred(
      w, h,
      [encoded, w, h, name] {
        int dw = 0, dh = 0, dn = 0;
        unsigned char* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(encoded->data()),
                                                  static_cast<int>(encoded->size()), &dw, &dh, &dn, 4);
        std::vector<uint8_t> rgba;
        if (px && dw == w && dh == h) {
          rgba.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        } else {
          // Damaged past what the checks above can see: a see-through picture of its size.
          Log::Error("texture: cannot decode " + name + " (" +
                     (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
          rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        }
        if (px) stbi_image_free(px);
        return rgba;
      },
      name);
}

// A failed name is cached as null too, so it is logged once and not tried again.
std::shared_ptr<Texture> Texture::Art(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Texture>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const std::string path = Assets::ArtPath(name);
  int w = 0, h = 0, n = 0;
  std::shared_ptr<Texture> t;
  if (stbi_info(path.c_str(), &w, &h, &n) && w > 0 && h > 0) {
    t = std::make_shared<Texture>(w, h, std::vector<uint8_t>{}, name);
    t->path_ = path;
  } else {
    Log::Error("texture: cannot read " + path + " (" + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
  }
  cache[name] = t;
  return t;
}

// make must return width × height × 4 bytes; pixels() checks this when it runs it.
std::shared_ptr<Texture> Texture::Deferred(int width, int height, std::function<std::vector<uint8_t>()> make,
                                           std::string name) {
  auto t = std::make_shared<Texture>(width, height, std::vector<uint8_t>{}, std::move(name));
  t->make_ = std::move(make);
  return t;
}

std::shared_ptr<Texture> Texture::Remakeable(int width, int height, std::vector<uint8_t> rgba,
                                             std::function<std::vector<uint8_t>()> make, std::string name) {
  auto t = Deferred(width, height, std::move(make), std::move(name));
  t->rgba_ = std::move(rgba);
  // Marks the given bytes as already made: make runs only after ReleasePixels has dropped them.
  t->made_ = true;
  return t;
}

// The lock is held while the pixels are made, so a second caller waits instead of repeating the
// work, and make_ must not call back into the same texture. The returned reference shows new
// contents after ReleasePixels or SetPixels.
const std::vector<uint8_t>& Texture::pixels() const {
  std::lock_guard<std::mutex> lock(pendingLock_);
  if (made_ || (!make_ && path_.empty())) return rgba_;
  made_ = true;
  if (make_) {
    rgba_ = make_();
    if (rgba_.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {
      Log::Error("texture: " + name_ + " was painted at the wrong size");
      rgba_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
    }
    return rgba_;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path_.c_str(), &w, &h, &n, 4);
  if (data && w == width_ && h == height_) {
    rgba_.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  } else {
    // Damaged past its header (or changed since): a see-through picture of the promised size.
    Log::Error("texture: cannot read " + path_ + " (" + (data ? "its size changed" : stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
    rgba_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  }
  if (data) stbi_image_free(data);
  return rgba_;
}

// False when there is nothing to drop: not made yet, or given outright with no source to rebuild
// from.
bool Texture::ReleasePixels() const {
  std::lock_guard<std::mutex> lock(pendingLock_);
  if (!made_) return false;
  made_ = false;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(rgba_);
  return true;
}

void Texture::MakePixels(const std::vector<std::shared_ptr<Texture>>& list) {
  if (list.size() < 2) {
    for (const auto& t : list) t->pixels();
    return;
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each atomic increment claims a different index, so threads share the list without a fixed
    // split.
    for (size_t i = next++; i < list.size(); i = next++) list[i]->pixels();
  };
  // The calling thread works too: 10 textures use 3 helpers, 2 use one.
  const size_t helpers = std::min<size_t>(3, list.size() - 1);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < helpers; ++k) threads.emplace_back(work);
  work();
  // The helpers use next and list by reference, so they must finish before this returns.
  for (auto& th : threads) th.join();
}

bool Texture::pixelsHeld() const {
  std::lock_guard<std::mutex> lock(pendingLock_);
  return made_ || (!make_ && path_.empty());
}

// Dropping the old source makes pixels() return the new bytes directly and ReleasePixels leave
// them alone. Their count is not checked against the size here.
void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  {
    std::lock_guard<std::mutex> lock(pendingLock_);
    path_.clear();
    make_ = nullptr;
    made_ = false;
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
  }
  ++version_;
}

}  // namespace engine
