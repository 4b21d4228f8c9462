#pragma once
// Text for every interface layer: DejaVu Sans through SDL2_ttf, rasterised on the CPU into white
// RGBA textures (the quad's colour tints them), cached so a label that does not change costs
// nothing after its first frame. Works headless: no display is needed to rasterise.
#include <memory>
#include <string>

#include "engine/core/Mathf.h"
#include "engine/render/Texture.h"

namespace engine {

// Where a block of text sits inside a box (and, for screen texts, which of its points is the anchor).
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

// How the lines of a multi-line text line up with each other.
enum class TextAlignment { Left, Center, Right };

// Fraction of a box the anchor stands at, from the bottom-left (UpperLeft -> (0, 1)).
Vector2 AnchorFraction(TextAnchor a);
// The line alignment that matches an anchor's column.
TextAlignment AlignmentOf(TextAnchor a);
// A box of `size` placed inside `area` (both bottom-left pixels) the way `anchor` says.
Rect PlaceInRect(const Rect& area, Vector2 size, TextAnchor anchor);

class Font {
 public:
  // White text on transparent, rows top first like every other picture. Null for empty text or
  // when the font is missing. wrapWidth > 0 wraps words to that many pixels; '\n' always breaks.
  static std::shared_ptr<Texture> Render(const std::string& text, int sizePx, bool bold = false,
                                         int wrapWidth = 0, TextAlignment align = TextAlignment::Left);
  // Pixel size the same call of Render would produce; (0, 0) for empty text or a missing font.
  static Vector2 Measure(const std::string& text, int sizePx, bool bold = false, int wrapWidth = 0);
  // Height of one line at this size, for layout of empty labels and carets.
  static float LineHeight(int sizePx, bool bold = false);

  // True when the font file opened. A missing font is logged once; texts then draw nothing.
  static bool Available();
  // The file used: BUSGAME_FONT when set, else DejaVu Sans (Bold) from the system fonts.
  static std::string Path(bool bold);
  // Closes the fonts and empties the cache; the next use looks the font up again (tests, and the
  // end of a run, while the textures can still be let go of).
  static void Reset();
  static size_t cachedTextures();
  static constexpr size_t kCacheLimit = 256;
};

}  // namespace engine
