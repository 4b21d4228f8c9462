#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace app {

double FrameTimes::Quantile(std::vector<double> ms, double q) {
  if (ms.empty()) return 0.0;
  std::sort(ms.begin(), ms.end());
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(ms.size()));
  const size_t i = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
  return ms[std::min(i, ms.size() - 1)];
}

void FrameTimes::Print(std::FILE* out) const {
  for (const auto& [scene, ms] : bySceneMs_) {
    std::fprintf(out, "frame times %s: %zu frames, median %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                 scene.c_str(), ms.size(), Quantile(ms, 0.5), Quantile(ms, 0.9), Quantile(ms, 0.99), Quantile(ms, 1.0));
  }
}

}  // namespace app
