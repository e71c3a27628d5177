// What the window's benchmarks share: a figure's rounds with their median,
// and the time one call takes.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Figure {
  std::string name;
  std::vector<double> ms;  // one a round
  // "name   median ms  (fastest-slowest, N rounds)".
  void Print() const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    std::printf("%-44s %8.2f ms  (%.2f-%.2f, %zu rounds)\n", name.c_str(), v[v.size() / 2], v.front(),
                v.back(), v.size());
  }
};

inline double TimeMs(const std::function<void()>& run) {
  QElapsedTimer t;
  t.start();
  run();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace bench
