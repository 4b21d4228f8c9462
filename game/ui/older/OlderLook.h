#pragma once
// Small helpers shared by the older screens: placing, showing and sliding their screen elements,
// reading a tap, and the older screens' colour rule.
#include "engine/core/Component.h"
#include "engine/core/Mathf.h"

namespace engine {
class GameObject;
}

namespace game::older {

void Show(engine::Component* c, bool on);
void Show(engine::GameObject* g, bool on);
bool Shown(const engine::Component* c);
// Screen fraction x, y from the bottom-left and the drawing layer.
void Place(engine::Component* c, float x, float y, float layer);
// Pressed this frame: the pointer went down inside the element while it is shown.
bool Tapped(const engine::Component* c);
// Moves one coordinate ("x" or "y") of the element to `to` with the tween facility; a hidden
// element is put there at once.
void Slide(engine::Component* c, const char* axis, float to, float time, float delay, const char* ease);
// The element has finished moving and stands at `at` on that axis (0 x, 1 y).
bool Settled(const engine::Component* c, int axis, float at);
// The screen-space layout rule: an element authored w x h on the reference screen becomes
// (0, 0, w / refW x screen width, h / refH x screen height).
void SizeForScreen(engine::Component* picture, float w, float h, float refW, float refH);
// The older screens give colours as the old picture shader took them, where grey 0.5 draws the art
// as drawn: every channel counts double (alpha 0.5 is opaque).
engine::Color OldTint(float r, float g, float b, float a);

}  // namespace game::older
