// The find dialog "Найти", described once and free of any toolkit: its
// texts, its controls with their places at 96 pixels per inch, and the texts
// it answers with. Each face builds its dialog from this table.
#pragma once

namespace findform {

enum Id : int { kNameLabel, kName, kNext, kPrevious, kSelectAll, kClose, kStatus, kControlCount };

enum class Kind { kEdit, kLabel, kButton };

struct Control {
  Id id;
  const char* name;  // the object name tests find it by
  Kind kind;
  int left, top, width, height;
  const char* text;  // UTF-8
};

// In the order of creation, which is the tab order: the field first, then
// the buttons. The label comes just before its field, which names the field
// for a screen reader. "Далее" is the default button, so Enter in the field
// finds the next row; Shift+Enter there is "Назад" (window/Keys.h). The
// letter after '&' is the control's Alt+letter key, underlined: one letter
// each, none twice (Alt+И goes to the field).
inline constexpr Control kControls[] = {
    {kNameLabel, "FindNameLabel", Kind::kLabel, 8, 12, 34, 13, "&Имя:"},
    {kName, "FindName", Kind::kEdit, 44, 8, 160, 21, ""},
    {kNext, "FindNext", Kind::kButton, 212, 8, 88, 23, "&Далее"},
    {kPrevious, "FindPrevious", Kind::kButton, 212, 36, 88, 23, "&Назад"},
    {kSelectAll, "FindSelectAll", Kind::kButton, 212, 64, 88, 23, "&Выделить все"},
    {kClose, "FindClose", Kind::kButton, 212, 92, 88, 23, "&Закрыть"},
    {kStatus, "FindStatus", Kind::kLabel, 8, 38, 196, 77, ""},
};
constexpr bool IdsMatchPlaces() {
  for (int i = 0; i < kControlCount; ++i)
    if (kControls[i].id != static_cast<Id>(i)) return false;
  return sizeof(kControls) / sizeof(kControls[0]) == kControlCount;
}
static_assert(IdsMatchPlaces(), "kControls lists the controls in the order of Id");

inline constexpr const char* kTitle = "Найти";
inline constexpr int kClientWidth = 308, kClientHeight = 123;

// "Карта.txt: 3 из 12": the row found, its place among the matches, and how
// many there are.
inline constexpr const char* kOf = " из ";
inline constexpr const char* kNothingFound = "Ничего не найдено.";
// "Выделено: 12": how many rows "Выделить все" selected.
inline constexpr const char* kSelected = "Выделено: ";

}  // namespace findform
