#pragma once
// Small builders for the page panels and screen pictures of our scenes, so each scene reads as a
// list of what is on it. Sizes and positions are in design pixels of the 1280 x 800 screen.
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenElements.h"

namespace game::ui {

// Palette of the game: school-bus yellow, navy, and a light road grey.
constexpr engine::Color kYellow{1.f, 0.757f, 0.027f, 1.f};
constexpr engine::Color kNavy{0.075f, 0.13f, 0.27f, 1.f};
constexpr engine::Color kDim{0.f, 0.f, 0.f, 0.6f};
constexpr engine::Color kWhite{1.f, 1.f, 1.f, 1.f};

engine::GameObject* Canvas(const std::string& name, int sortingOrder = 0, engine::Transform* parent = nullptr);
// A rectangle anchored at `anchor` (0..1 of the parent) with its centre offset by `pos`.
engine::GameObject* Panel(engine::Transform* parent, const std::string& name, engine::Vector2 anchor,
                          engine::Vector2 pos, engine::Vector2 size);
// Fills the whole parent.
engine::GameObject* FullPanel(engine::Transform* parent, const std::string& name);
engine::UiImage* Image(engine::GameObject* on, const std::string& art, engine::Color tint = kWhite);
engine::UiImage* Fill(engine::GameObject* on, engine::Color color);
engine::UiText* Text(engine::Transform* parent, const std::string& name, const std::string& text, int size,
                     engine::Vector2 anchor, engine::Vector2 pos, engine::Vector2 box,
                     engine::Color color = kWhite, bool bold = false);
// A button with our yellow art and a label; `onClick` runs on a click.
engine::UiButton* Button(engine::Transform* parent, const std::string& name, const std::string& label,
                         engine::Vector2 anchor, engine::Vector2 pos, engine::Vector2 size,
                         std::function<void()> onClick, const std::string& art = "buttonYellow");
// A screen-space picture at normalized (x, y) with depth z.
engine::ScreenPicture* Picture(const std::string& name, const std::string& art, engine::Vector3 at,
                               engine::Transform* parent = nullptr);

}  // namespace game::ui
