/*
 * One process-wide map ties "Class.op" keys to callables. Call builds its key from the target's
 * own ClassName, so an operation registered under another class name, even a base class's, is not
 * found.
 */
#include "engine/core/Operations.h"

#include <map>

#include "engine/core/Component.h"

namespace engine {
namespace {
std::map<std::string, Operations::Fn>& Table() {
  static std::map<std::string, Operations::Fn> t;
  return t;
}
}  // namespace

void Operations::Register(const std::string& className, const std::string& op, Fn fn) {
  // Registering a key again replaces its function; pointers from Find stay good as the map grows.
  Table()[className + "." + op] = std::move(fn);
}

const Operations::Fn* Operations::Find(const std::string& className, const std::string& op) {
  auto it = Table().find(className + "." + op);
  return it == Table().end() ? nullptr : &it->second;
}

bool Operations::Exists(const std::string& fullName) { return Table().count(fullName) != 0; }

bool Operations::Call(Component& target, const std::string& op, const Args& args) {
  const Fn* fn = Find(target.ClassName(), op);
  if (!fn) return false;
  (*fn)(target, args);
  return true;
}

}  // namespace engine
