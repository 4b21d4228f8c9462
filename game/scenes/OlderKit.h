#pragma once
// Builders for the older screens' elements: screen pictures at their design size (the screens size
// them for the real screen when they start) and screen texts, placed at a screen fraction and layer
// relative to their parent.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/ScreenElements.h"

namespace game::older {

constexpr engine::Color kYellow{1.f, 0.757f, 0.027f, 1.f};
constexpr engine::Color kNavy{0.075f, 0.13f, 0.27f, 1.f};
constexpr engine::Color kWhite{1.f, 1.f, 1.f, 1.f};

engine::ScreenPicture* Pic(engine::Transform* parent, const std::string& name, const std::string& art, float x,
                           float y, float layer);
engine::ScreenText* Txt(engine::Transform* parent, const std::string& name, const std::string& text, float x,
                        float y, float layer, int fontSize, engine::Color color, bool bold = true);

}  // namespace game::older
