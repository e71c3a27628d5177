/*
 * Searches the rows linearly, folding the typed text once and each caption only when its row is
 * reached; landing on a row is a separate call.
 */
#include "window/TypeAhead.h"

#include <algorithm>

#include "archive/pattern.h"
#include "window/MainView.h"

namespace window {

std::optional<std::size_t> TypeAheadRow(const std::string& typed, std::size_t start, std::size_t rows,
                                        const std::function<std::string(std::size_t)>& caption,
                                        bool wrap, TypeAheadMatch match) {
  if (typed.empty() || rows == 0) return std::nullopt;
  const std::u32string folded = lod::Folded(typed);
  // With 5 rows, a start of 9 becomes 5: wrapping then looks at rows 0 to 4, and without wrap the
  // loop ends at once.
  start = std::min(start, rows);
  for (std::size_t k = 0; k < rows; ++k) {
    if (start + k >= rows && !wrap) break;
    const std::size_t row = (start + k) % rows;
    const std::u32string name = lod::Folded(caption(row));
    if (match == TypeAheadMatch::kStart ? name.starts_with(folded) : name == folded) return row;
  }
  return std::nullopt;
}

void TypeAheadLanded(MainView& view, std::size_t row) { view.selectRows({row}, row); }

}  // namespace window
