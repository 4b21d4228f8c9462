#pragma once
// A software GL driver compiles every shader variant with a compiler library of about 100 MB of
// machine code. Each compile runs a different corner of it, and the kernel maps in whole runs of
// pages around every page touched, so over a level the process comes to hold about 50 MB of that
// library's code it needs only while compiling. Those pages are clean and backed by the library's
// file: let go, they stay in the system's file cache and are mapped back in, without a read from
// disk, the next time a compile touches them.
#include <string>

namespace engine {

class LibraryCode {
 public:
  // The executable mappings of the loaded libraries whose file name contains `name`, found now
  // (they are looked up once: a library mapped later is not seen).
  explicit LibraryCode(const std::string& name);
  bool found() const { return count_ > 0; }
  // Kilobytes of those mappings this process now holds in memory.
  long ResidentKb() const;
  // Lets the pages go from this process (the library keeps working: what runs again is mapped
  // back in). False where the system refuses.
  bool Release() const;

 private:
  static constexpr int kMaxRanges = 8;
  unsigned long begin_[kMaxRanges] = {}, end_[kMaxRanges] = {};
  int count_ = 0;
};

}  // namespace engine
