// The main window's form, described once and free of any toolkit: its
// caption, its controls with their places and sizes at 96 pixels per inch,
// texts, fonts and tab stops, the list's columns, and the titles and texts of
// its dialogs and boxes. Each face
// (Qt, Win32) builds its window from these tables; the faces' layout tests
// read them back from the real window.
#pragma once

#include <cstddef>
#include <string_view>

namespace form {

// What a control is; each face picks its own widget or window class for it.
enum class Kind { kList, kButton, kCheckBox, kProgressBar, kLabel, kIcon };

// The controls in the order of creation, which is also the order of drawing
// (one created earlier lies above one created later) and, for the tab
// stops, the tab order. So the controls that take the focus come first, in
// tab order, then the labels and the icon, last row of the form first: the
// progress bar covers the entry count and the icon a long path.
enum Id : int {
  kListView1,
  kButton1,
  kButton3,
  kButton2,
  kProgressBar1,
  kCheckBox1,
  kButton4,
  kLabel4,
  kLabel3,
  kImage1,
  kLabel2,
  kLabel1,
  kControlCount
};

// The window's caption; an open archive's path follows it after " - ".
inline constexpr const char* kCaption = "Зорвик LODов";
// Label1 and Label4 while no archive is open.
inline constexpr const char* kNoArchive = "нет";
inline constexpr const char* kNoEntries = "0";

struct Control {
  Id id;
  const char* name;  // the control's name: the object name tests find it by
  Kind kind;
  int left, top, width, height;  // at 96 pixels per inch; a label fits its text
  const char* text;              // UTF-8
  bool bold;
  bool tabStop;  // reached with Tab; a button there is pressed by Enter
  bool visible;  // at start
};

inline constexpr Control kControls[] = {
    {kListView1, "ListView1", Kind::kList, 8, 16, 385, 273, "", false, true, true},
    {kButton1, "Button1", Kind::kButton, 408, 16, 100, 25, "Открыть", false, true, true},
    {kButton3, "Button3", Kind::kButton, 408, 112, 100, 25, "Выход", false, true, true},
    {kButton2, "Button2", Kind::kButton, 408, 48, 100, 25, "Сохранить", false, true, true},
    {kProgressBar1, "ProgressBar1", Kind::kProgressBar, 72, 320, 321, 17, "", false, false, false},
    {kCheckBox1, "CheckBox1", Kind::kCheckBox, 400, 272, 97, 17, "Распаковать", false, true, true},
    {kButton4, "Button4", Kind::kButton, 408, 80, 100, 25, "Сохранить все", false, true, true},
    {kLabel4, "Label4", Kind::kLabel, 72, 320, 6, 13, kNoEntries, false, false, true},
    {kLabel3, "Label3", Kind::kLabel, 8, 320, 56, 13, "Позиций:", true, false, true},
    {kImage1, "Image1", Kind::kIcon, 432, 304, 32, 32, "", false, false, true},
    {kLabel2, "Label2", Kind::kLabel, 8, 302, 38, 13, "Файл:", true, false, true},
    {kLabel1, "Label1", Kind::kLabel, 72, 302, 17, 13, kNoArchive, false, false, true},
};

// Each control sits at the index of its id, so a face finds one by id.
constexpr bool IdsMatchPlaces() {
  for (std::size_t i = 0; i < std::size(kControls); ++i)
    if (kControls[i].id != static_cast<Id>(i)) return false;
  return std::size(kControls) == kControlCount;
}
static_assert(IdsMatchPlaces(), "kControls lists the controls in the order of Id");

inline constexpr const Control& ControlOf(Id id) { return kControls[id]; }

// The window: its place on the screen and the size of its client area, and
// the font of every control (8 points: 11 pixels high at 96 pixels per
// inch); a face falls back to a sans serif with Cyrillic letters.
inline constexpr int kLeft = 247, kTop = 157, kClientWidth = 522, kClientHeight = 349;
inline constexpr const char* kFontFamily = "MS Sans Serif";
inline constexpr int kFontPixels = 11;
inline constexpr int kLabelHeight = 13;
inline constexpr int kProgressMaximum = 100;  // until a load sets the entry count
inline constexpr bool kUnpackAtStart = true;   // "Распаковать" starts ticked

struct Column {
  const char* caption;
  int width;  // at 96 pixels per inch
};
inline constexpr Column kColumns[] = {{"Имя файла", 125}, {"Позиция в LODе", 120}, {"Размер", 120}};

// The dialogs' titles and filters. A filter is a description and its
// patterns, separated by ';'.
struct Filter {
  const char* description;
  const char* patterns;
};
inline constexpr const char* kOpenTitle = "Открыть LOD";
inline constexpr Filter kOpenFilters[] = {{"Файлы LOD", "*.lod;*.dod;*.mm6"}, {"Все файлы", "*.*"}};
inline constexpr const char* kSaveTitle = "Сохранить файл";
inline constexpr Filter kSaveFilters[] = {{"Все файлы", "*.*"}};
// The message box and the question, as the system's own boxes label them.
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kConfirmTitle = "Confirm";
inline constexpr const char* kYes = "&Yes";
inline constexpr const char* kNo = "&No";

// The texts the window's behaviour shows in them.
inline constexpr const char* kAppTitle = "Зорвик LOD файлов";  // the error box's caption
inline constexpr const char* kUnknownError = "Unknown error";  // a failure of no known kind
inline constexpr const char* kSaveAllPrompt = "Укажите каталог для записи распакованных файлов";
inline constexpr const char* kQuitQuestion = "Завершить работу программы?";
inline constexpr const char* kSelectOne = "Нужно выделить из списка один файл.";
inline constexpr const char* kAboutCaption = "О программе";
inline constexpr const char* kAboutText = "Зорвик LOD файлов. © Команда Зорвика, 2026";

// What a screen reader hears. The buttons, the check box and the labels are
// read by their texts; the controls that show none of their own are named
// here. The icon is named by what it opens: its action (and F1) shows About.
struct AccessibleName {
  Id id;
  const char* name;
};
inline constexpr AccessibleName kAccessibleNames[] = {
    {kListView1, "Файлы архива"},
    {kProgressBar1, "Ход записи"},
    {kImage1, kAboutCaption},
};
// The icon's action, as the platforms name the pressing of a button, and
// the key that does the same from anywhere in the window, as a screen
// reader names it.
inline constexpr const char* kPressAction = "Press";
inline constexpr const char* kPressKey = "F1";
// A bold label and the label whose value it names ("Файл:" the path,
// "Позиций:" the entry count): a screen reader reads the value under the
// bold label's text.
struct LabelFor {
  Id label;
  Id value;
};
inline constexpr LabelFor kLabelsFor[] = {{kLabel2, kLabel1}, {kLabel3, kLabel4}};

}  // namespace form
