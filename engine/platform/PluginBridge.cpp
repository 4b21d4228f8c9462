/*
 * Looks up a handler by class name in one process-wide map and passes it the method and arguments;
 * Serve changes the map, and CallStatic and Served read it.
 */
#include "engine/platform/PluginBridge.h"

#include <map>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Built on first use, so handlers can be installed even during static initialisation.
std::map<std::string, PluginBridge::Handler>& Handlers() {
  static std::map<std::string, PluginBridge::Handler> h;
  return h;
}
}  // namespace

bool PluginBridge::CallStatic(const std::string& className, const std::string& method,
                              const std::vector<std::string>& args) {
  auto it = Handlers().find(className);
  if (it == Handlers().end() || !it->second) {
    Log::Write("plug-in " + className + " not present: " + method + " skipped");
    return false;
  }
  Handler h = it->second;  // a handler may replace itself during the call
  // The handler's own answer is returned, so false can also come from a served class.
  return h(method, args);
}

void PluginBridge::Serve(const std::string& className, Handler handler) {
  if (handler)
    Handlers()[className] = std::move(handler);
  else
    Handlers().erase(className);
}

bool PluginBridge::Served(const std::string& className) {
  auto it = Handlers().find(className);
  return it != Handlers().end() && static_cast<bool>(it->second);
}

}  // namespace engine
