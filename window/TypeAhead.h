// The list's type-ahead: the row that letters typed in the list move to, and
// how the list stands after. Each platform's list keeps what was typed and
// when to start afresh, and asks from which row on to look; the answer is
// the same on both.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace window {

class MainView;

enum class TypeAheadMatch {
  kStart,  // the name starts with the typed letters: the type-ahead's own
  kWhole,  // the whole name is the typed letters (a platform may ask so)
};

// The first of `rows` rows from `start` on whose shown name (`caption`,
// UTF-8) matches `typed`, case ignored as Find ignores it; past the last
// row the search goes on from the first when `wrap`, up to `start`. A
// `start` past the end starts at the end. Nothing when no name matches or
// nothing was typed.
std::optional<std::size_t> TypeAheadRow(const std::string& typed, std::size_t start, std::size_t rows,
                                        const std::function<std::string(std::size_t)>& caption,
                                        bool wrap = true, TypeAheadMatch match = TypeAheadMatch::kStart);

// Where the type-ahead lands: `row` becomes the current row, selected alone
// and scrolled into view. A list control reads Shift held while a letter is
// typed as "extend the selection"; a capital letter needs Shift, and F3 or
// Save want exactly one row, so each face calls this once the list has moved.
void TypeAheadLanded(MainView& view, std::size_t row);

}  // namespace window
