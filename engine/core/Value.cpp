/*
 * Turns a loosely typed Value into a plain int, float, bool or string by testing its alternatives
 * in turn. An empty Value ends at the last line of each conversion and gives 0, false or an empty
 * string.
 */
#include "engine/core/Value.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/Mathf.h"

namespace engine {

int ValueToInt(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return Mathf::SaturatingToInt(*f);
  if (auto* s = std::get_if<std::string>(&v)) {
    // A whole number in range, and nothing after it but spaces; anything else reads as 0.
    const char* b = s->data();
    const char* e = b + s->size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over first. "+12"
    // gives 12, while "12.5" stops at the point, leaves ptr short of e and gives 0.
    if (b < e && *b == '+') ++b;
    int out = 0;
    auto [ptr, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && ptr == e ? out : 0;
  }
  return 0;
}

float ValueToFloat(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.f : 0.f;
  if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
  if (auto* f = std::get_if<float>(&v)) return *f;
  if (auto* s = std::get_if<std::string>(&v)) return std::strtof(s->c_str(), nullptr);
  return 0.f;
}

bool ValueToBool(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s == "true" || *s == "1";
  // The float test keeps fractions true: 0.5 counts as true whatever its integer conversion gives.
  return ValueToInt(v) != 0 || ValueToFloat(v) != 0.f;
}

std::string ValueToString(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    std::string s = std::to_string(*f);
    return s;
  }
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return "";
}

}  // namespace engine
