// The runner's input script reader: any bytes are read into actions or refused with a message
// naming the line, never a crash, an exception or a stack overflow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app::Script script;
  std::string error;
  const bool ok = script.Parse(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!ok && error.rfind("script line ", 0) != 0) __builtin_trap();  // every refusal names its line
  return 0;
}
