#pragma once
// The bridge to static methods of platform classes (on a phone, the Java classes of plug-ins).
// Each call names the class and the method and passes its arguments in order; no result is read
// beyond whether the call could be made. A desktop build serves a class by installing a handler
// for it; a class nobody serves is skipped (the call returns false and is logged).
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct PluginBridge {
  using Handler = std::function<bool(const std::string& method, const std::vector<std::string>& args)>;
  static bool CallStatic(const std::string& className, const std::string& method,
                         const std::vector<std::string>& args = {});
  // Installs (or, with an empty handler, removes) the implementation of a class.
  static void Serve(const std::string& className, Handler handler);
  static bool Served(const std::string& className);
};

}  // namespace engine
