// How long Find's matcher (lod::NameSearch) takes over 65,535 names of 1,024
// bytes of 'a', the longest a catalog holds, with the patterns that once kept
// the window busy for seconds, a nested-star pattern, and a plain substring
// search over the same names for comparison.
//
//   pattern_bench [--rounds N]
//
// Prints each search's median and range over N rounds (default 9). The goal
// for each pattern: at most 25 ms median, and at most twice the plain search.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/pattern.h"

namespace {

struct Search {
  std::string what;
  std::string text;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[++i]));
  const std::vector<std::string> names(65535, std::string(1024, 'a'));
  const std::vector<Search> searches = {
      {"plain substring \"x\"", "x"},
      {"*[a-z0-9_.-, 39 members]x", "*[abcdefghijklmnopqrstuvwxyz0123456789_.-]x"},
      {"* and 99 [", "*" + std::string(99, '[')},
      {"* and 999 [", "*" + std::string(999, '[')},
      {"* and 9,999 [", "*" + std::string(9999, '[')},
      {"10,000 [", std::string(10000, '[')},
      {"*a*a*a*a*a*a*a*a*a*a*b (nested stars)", "*a*a*a*a*a*a*a*a*a*a*b"},
      {"*[a]*?*a* (each part found at once)", "*[a]*?*a*"},
      // The worst case: a part between stars that fits almost everywhere and
      // fails on its last character, tried at every place.
      {"* 100 a b * (worst case, 100 x 924 tests)", "*" + std::string(100, 'a') + "b*"},
  };
  std::printf("%d names of %zu bytes, %d rounds; each search made and run over every name\n",
              static_cast<int>(names.size()), names[0].size(), rounds);
  double plain = 0;
  for (const Search& s : searches) {
    std::vector<double> ms;
    std::size_t found = 0;
    for (int r = 0; r < rounds; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const lod::NameSearch search(s.text);
      std::size_t n = 0;
      for (const std::string& name : names) n += search.Matches(name);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      found = n;
    }
    const double median = Median(ms);
    if (plain == 0) plain = median;
    std::printf("%-40s %8.2f ms  (%.2f-%.2f)  %5.2fx plain  %zu found\n", s.what.c_str(), median,
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                median / plain, found);
  }
  return 0;
}
