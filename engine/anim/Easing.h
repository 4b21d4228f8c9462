#pragma once
// Ease curves by their usual names. Evaluate(type, t) maps progress t in 0..1 to eased progress:
// 0 at 0 and 1 at 1 for every type except punch, which starts and ends at 0 (a shake that returns).
// Formulas are the standard ones (polynomial, sine, exponential, circular, back with overshoot
// 1.70158, bounce, elastic); the expo and elastic ones are exact at both ends.
#include <string>

namespace engine {

enum class EaseType {
  linear, spring,
  easeInQuad, easeOutQuad, easeInOutQuad,
  easeInCubic, easeOutCubic, easeInOutCubic,
  easeInQuart, easeOutQuart, easeInOutQuart,
  easeInQuint, easeOutQuint, easeInOutQuint,
  easeInSine, easeOutSine, easeInOutSine,
  easeInExpo, easeOutExpo, easeInOutExpo,
  easeInCirc, easeOutCirc, easeInOutCirc,
  easeInBounce, easeOutBounce, easeInOutBounce,
  easeInBack, easeOutBack, easeInOutBack,
  easeInElastic, easeOutElastic, easeInOutElastic,
  punch,
};

namespace Easing {
// What a tween uses when it names no ease type.
constexpr EaseType kDefault = EaseType::easeOutExpo;
float Evaluate(EaseType type, float t);
// start + (end - start) * Evaluate(type, t).
inline float Interpolate(EaseType type, float start, float end, float t) {
  return start + (end - start) * Evaluate(type, t);
}
// Case-insensitive ("easeOutBack", "easeoutback"); false when unknown.
bool Parse(const std::string& name, EaseType& out);
const char* Name(EaseType type);
// Every type, in declaration order (tests, tools).
constexpr int kCount = static_cast<int>(EaseType::punch) + 1;
}  // namespace Easing

}  // namespace engine
