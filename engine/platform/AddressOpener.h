#pragma once
// Opens web pages and store links in the system's handler. Only allow-listed schemes are opened,
// and never through a shell: an address is one argument to the opener, whatever it contains.
#include <functional>
#include <string>

namespace engine {

struct AddressOpener {
  // Returns false (and logs why) for an address that is not opened.
  static bool Open(const std::string& url);
  static bool SchemeAllowed(const std::string& url);
  // Headless runs and tests see the addresses instead of launching anything.
  static void SetLauncher(std::function<bool(const std::string&)> launcher);
  static void UseSystemLauncher();
};

}  // namespace engine
