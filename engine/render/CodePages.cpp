/*
 * Finds where a library's code is mapped, measures how much of it is resident and hands those
 * pages back to the kernel. The constructor stores the address ranges once; ResidentKb() and
 * Release() work from them, and off Linux they report 0 and false.
 */
#include "engine/render/CodePages.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {

LibraryCode::LibraryCode(const std::string& name) {
#if defined(__linux__)
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (count_ < kMaxRanges && std::getline(maps, line)) {
    // "begin-end perms offset dev inode path": read-only executable mappings of a file only.
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, path;
    if (!(in >> range >> perms >> offset >> dev >> inode >> path)) continue;
    if (perms != "r-xp" || path.empty() || path[0] != '/') continue;
    const size_t slash = path.rfind('/');
    // Searched from the last slash on, so a folder of that name does not match.
    if (path.find(name, slash) == std::string::npos) continue;
    unsigned long b = 0, e = 0;
    if (std::sscanf(range.c_str(), "%lx-%lx", &b, &e) != 2 || e <= b) continue;
    begin_[count_] = b;
    end_[count_] = e;
    ++count_;
  }
#else
  (void)name;
#endif
}

long LibraryCode::ResidentKb() const {
#if defined(__linux__)
  if (!count_) return 0;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  long kb = 0;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long b = 0, e = 0;
    char dash = 0;
    std::istringstream head(line);
    if (line.find("Rss:") == 0) {
      if (inside) kb += std::stol(line.substr(4));
    } else if ((head >> std::hex >> b >> dash >> e) && dash == '-') {
      inside = false;
      // A header line opens each mapping and its "Rss:" line follows, so `inside` holds until the
      // next header. A field such as "Anonymous:" starts with a hex digit but fails the dash test.
      for (int i = 0; i < count_; ++i) inside = inside || (b == begin_[i] && e == end_[i]);
    }
  }
  return kb;
#else
  return 0;
#endif
}

bool LibraryCode::Release() const {
  bool ok = count_ > 0;
#if defined(__linux__)
  // madvise stands before `&& ok`, so one refused range does not keep the rest from being
  // released.
  for (int i = 0; i < count_; ++i)
    ok = madvise(reinterpret_cast<void*>(begin_[i]), end_[i] - begin_[i], MADV_DONTNEED) == 0 && ok;
#else
  ok = false;
#endif
  return ok;
}

}  // namespace engine
