// The entry list of the Win32 face: a virtual list view (LVS_OWNERDATA) that
// holds no rows of its own and answers the system from the catalog: each
// row's texts, the names typed over rows in place, the tip of a cut name,
// the type-ahead's search, and the selection the behaviour reads and sets.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class EntryList {
 public:
  // Over the list view `list`, made from the form's table with its columns.
  void Attach(HWND list) { list_ = list; }
  HWND Handle() const { return list_; }

  // The rows, as window::MainView asks for them: the list only learns how
  // many there are, and the appended ones show at Show().
  void Clear();
  void Append() { ++pending_; }
  void Show();
  std::size_t RowCount() const { return rows_; }
  // The entry's name, or what the user typed over it.
  std::string Caption(std::size_t row) const;

  std::size_t SelectedCount() const;
  // The first selected row; only asked while one is selected.
  std::size_t FirstSelected() const;
  // Every selected row, in list order.
  std::vector<std::size_t> SelectedRows() const;
  // The focused row; none before the list has one.
  std::optional<std::size_t> CurrentRow() const;
  // Selects exactly `rows`, focuses `current` and scrolls it into view.
  void SelectRows(const std::vector<std::size_t>& rows, std::size_t current);

  // Answers a notification of the list about its rows (their texts, a name
  // edited in place, a tip, the type-ahead's search) into `result`; `dpi`
  // is the window's. False for the others, which the window handles.
  bool OnNotify(NMHDR* header, int dpi, LRESULT& result);
  // The row the list's own search last answered with, taken once: the
  // window asks after a letter typed in the list went through it.
  std::optional<std::size_t> TakeFound() { return std::exchange(found_, std::nullopt); }

 private:
  void OnGetDispInfo(LVITEMW& item);
  bool OnEndLabelEdit(const LVITEMW& item);
  LRESULT OnInfoTip(NMLVGETINFOTIPW* tip, int dpi) const;
  // The list's type-ahead (window/TypeAhead.h), from the row the list names.
  LRESULT OnFindItem(const NMLVFINDITEMW& find);

  HWND list_ = nullptr;
  // Rows shown, and rows appended but not yet shown.
  std::size_t rows_ = 0, pending_ = 0;
  // Captions typed over rows in the list; the others show the entry's name.
  std::unordered_map<std::size_t, std::wstring> edited_;
  std::wstring dispText_;  // the text last handed to the list
  std::optional<std::size_t> found_;  // see TakeFound()
};
