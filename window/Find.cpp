/*
 * Runs the find dialog's commands on the list. The matches are collected afresh on every call, so
 * a search continues from the list's current row and not from a remembered result. step() serves
 * both directions, and GuardedFindActions() wraps the commands in MainWindow::run() for the
 * dialog.
 */
#include "window/Find.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "archive/codepage.h"
#include "archive/pattern.h"
#include "window/FindForm.h"
#include "window/MainView.h"
#include "window/MainWindow.h"

namespace window {
namespace {

// The row numbers come out ascending, which step()'s binary searches and selectAll()'s
// rows.front() rely on.
std::vector<std::size_t> Matching(const MainView& view, const std::string& text) {
  const lod::NameSearch search(text);
  std::vector<std::size_t> rows;
  const std::size_t count = view.rowCount();
  for (std::size_t row = 0; row < count; ++row)
    if (search.Matches(view.rowCaption(row))) rows.push_back(row);
  return rows;
}

}  // namespace

std::string Find::next(const std::string& text) { return step(text, 1); }

std::string Find::previous(const std::string& text) { return step(text, -1); }

std::string Find::step(const std::string& text, int by) {
  const std::vector<std::size_t> rows = Matching(view_, text);
  if (rows.empty()) return findform::kNothingFound;
  // The first match after the current row, else the first one; backwards
  // the last one before it, else the last one (wrapping). With no current
  // row, the first match either way.
  const std::optional<std::size_t> current = view_.currentRow();
  auto found = rows.begin();
  if (current && by > 0) {
    // With matches 2, 5 and 9, row 5 leads to 9, and row 9 reaches the end and wraps to 2. The
    // current row need not match: 7 leads to 9.
    found = std::upper_bound(rows.begin(), rows.end(), *current);
    if (found == rows.end()) found = rows.begin();
  } else if (current) {
    // Backwards through the same matches, 7 leads to 5, and 2 wraps to 9.
    found = std::lower_bound(rows.begin(), rows.end(), *current);
    found = found == rows.begin() ? rows.end() - 1 : found - 1;
  }
  view_.selectRows({*found}, *found);
  return lod::Printable(view_.rowCaption(*found)) + ": " + std::to_string(found - rows.begin() + 1) + findform::kOf +
         std::to_string(rows.size());
}

std::string Find::selectAll(const std::string& text) {
  const std::vector<std::size_t> rows = Matching(view_, text);
  if (rows.empty()) return findform::kNothingFound;
  view_.selectRows(rows, rows.front());
  return findform::kSelected + std::to_string(rows.size());
}

void Find::close() { view_.focusList(); }

FindActions GuardedFindActions(MainWindow& window, Find& find) {
  const auto guarded = [&window, &find](std::string (Find::*action)(const std::string&)) {
    // `action` is copied because it is a parameter that ends with the outer call; `window` and
    // `find` are references and must outlive the returned functions.
    return [&window, &find, action](const std::string& text) {
      std::string said;
      window.run([&] { said = (find.*action)(text); });
      return said;
    };
  };
  return {.next = guarded(&Find::next),
          .previous = guarded(&Find::previous),
          .selectAll = guarded(&Find::selectAll),
          .closed = [&window, &find] { window.run([&] { find.close(); }); }};
}

}  // namespace window
