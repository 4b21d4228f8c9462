#pragma once
// A loosely typed argument for operations reached by name (timed invocations, scene bindings, scripts).
#include <string>
#include <variant>
#include <vector>

namespace engine {

using Value = std::variant<std::monostate, bool, int, float, std::string>;
using Args = std::vector<Value>;

// Lenient conversions: numbers convert between each other and to bool; strings parse as numbers.
int ValueToInt(const Value& v);
float ValueToFloat(const Value& v);
bool ValueToBool(const Value& v);
std::string ValueToString(const Value& v);

template <class T> T ValueAs(const Value& v);
template <> inline int ValueAs<int>(const Value& v) { return ValueToInt(v); }
template <> inline float ValueAs<float>(const Value& v) { return ValueToFloat(v); }
template <> inline bool ValueAs<bool>(const Value& v) { return ValueToBool(v); }
template <> inline std::string ValueAs<std::string>(const Value& v) { return ValueToString(v); }

}  // namespace engine
