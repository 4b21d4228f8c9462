#pragma once
// A picture: RGBA8 pixels kept on the CPU (so headless runs and tests know every size), uploaded
// to the GPU by the renderer when it first draws it or after its pixels change. The game's art
// knows its size from the file's header and decodes its pixels only when something first asks for
// them, so a headless run, which never draws, never pays for decoding pictures.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Texture {
 public:
  Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = "");
  static std::shared_ptr<Texture> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
  // PNG (or any stb_image format) from a file; null and one logged line when it cannot be read.
  static std::shared_ptr<Texture> LoadFile(const std::string& path);
  // A PNG or JPEG from memory (a downloaded picture). Its header is read first and a picture wider
  // or taller than `maxSide` is refused; so is a PNG whose chunks are cut off or fail their
  // checksums. Null, with the reason in `error`, on failure. The pixels are decoded on first use;
  // data damaged past those checks then gives a see-through picture and a logged line.
  static std::shared_ptr<Texture> Decode(const std::string& bytes, const std::string& name, int maxSide,
                                         std::string* error = nullptr);
  // A picture of a known size whose pixels `make` paints on first use (procedural pictures, which a
  // headless run never needs). `make` must return width * height * 4 bytes.
  static std::shared_ptr<Texture> Deferred(int width, int height, std::function<std::vector<uint8_t>()> make,
                                           std::string name = "");
  // A picture whose pixels are in hand now and that `make` can paint again the same (text from its
  // font), so it lets them go once on the GPU like a picture read from a file.
  static std::shared_ptr<Texture> Remakeable(int width, int height, std::vector<uint8_t> rgba,
                                             std::function<std::vector<uint8_t>()> make, std::string name = "");
  // A picture of the game's art by name ("pauseButton"), cached; null when missing.
  static std::shared_ptr<Texture> Art(const std::string& name);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  const std::vector<uint8_t>& pixels() const;
  // Replacing the pixels bumps the version so the renderer uploads again.
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);
  // Lets the pixels in memory go when they can be had again (read from their file or painted anew
  // on the next pixels()); the renderer calls it once the picture is on the GPU. A picture made
  // from pixels in memory keeps them. True when they were let go.
  bool ReleasePixels() const;
  // Whether the pixels are in memory now (tests, benchmarks).
  bool pixelsHeld() const;
  // Makes the pixels of every picture in `list` (read from their files or painted), a few at a time
  // on worker threads: a frame that puts many new pictures on the GPU at once (the first of a
  // level) then waits for the slowest of them rather than for all in turn.
  static void MakePixels(const std::vector<std::shared_ptr<Texture>>& list);
  unsigned version() const { return version_; }

  // Renderer bookkeeping.
  uint32_t glHandle = 0;
  unsigned uploadedVersion = 0;
  bool repeat = true;    // wrap mode for 3D materials
  bool mipmaps = true;

 private:
  int width_, height_;
  mutable std::vector<uint8_t> rgba_;
  // A picture read from a file on first use (and again after ReleasePixels): its path.
  std::string path_;
  // Or a painter run on first use (and again after ReleasePixels).
  std::function<std::vector<uint8_t>()> make_;
  mutable bool made_ = false;  // the pixels from path_ or make_ are in rgba_
  mutable std::mutex pendingLock_;
  std::string name_;
  unsigned version_ = 1;
};

}  // namespace engine
