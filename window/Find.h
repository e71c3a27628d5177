// Find: rows picked by their shown names (what the user may have typed over
// an entry's name), as typed into the dialog "Найти" (see lod::NameSearch:
// plain text anywhere in the name, or a pattern on the whole name, case
// ignored). The dialog itself is the face's; this is what its buttons do to
// the list, and the text each one answers with (window/FindForm.h).
#pragma once

#include <functional>
#include <string>

namespace window {

class MainView;
class MainWindow;

class Find {
 public:
  explicit Find(MainView& view) : view_(view) {}

  // "Далее": selects the next matching row after the current one, wrapping
  // round, makes it current and scrolls to it. Returns "NAME: K из N", or
  // "Ничего не найдено." with the list left as it was.
  std::string next(const std::string& text);
  // "Назад" (Shift+Enter in the field): the same, backwards: the last
  // matching row before the current one, wrapping round to the last.
  std::string previous(const std::string& text);
  // "Выделить все": selects every matching row, the first of them current.
  // Returns "Выделено: N", or "Ничего не найдено." with the list as it was.
  std::string selectAll(const std::string& text);
  // Esc or "Закрыть": the list gets the focus back, and its selection shows.
  void close();

 private:
  // Selects the match `by` (+1 or -1) from the current row, wrapping.
  std::string step(const std::string& text, int by);

  MainView& view_;
};

// What a face's dialog "Найти" runs: its three buttons, which take the
// typed text and give what the dialog then says, and its closing.
struct FindActions {
  std::function<std::string(const std::string&)> next, previous, selectAll;
  std::function<void()> closed;
};

// `find`'s commands run through `window`'s wrapper, as every command of the
// window runs: a failure is shown in the error box and the dialog says
// nothing.
FindActions GuardedFindActions(MainWindow& window, Find& find);

}  // namespace window
