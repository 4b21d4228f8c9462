#include "engine/core/Value.h"

#include <cstdlib>

namespace engine {

int ValueToInt(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return static_cast<int>(*f);
  if (auto* s = std::get_if<std::string>(&v)) return std::atoi(s->c_str());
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
