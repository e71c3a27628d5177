#include "win32/EntryList.h"

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/io/utf8.h"
#include "win32/Layout.h"
#include "window/TypeAhead.h"

using lod::io::Narrow;
using lod::io::Widen;

namespace {

// A selection that changes more rows than this repaints the list once.
constexpr std::size_t kRowsRepaintedOneByOne = 256;

}  // namespace

void EntryList::Clear() {
  rows_ = pending_ = 0;
  edited_.clear();
  ListView_SetItemCountEx(list_, 0, 0);
}

void EntryList::Show() {
  if (pending_ == 0) return;
  rows_ += pending_;
  pending_ = 0;
  // The list reads its rows from the catalog: it only learns their number.
  ListView_SetItemCountEx(list_, static_cast<int>(rows_), LVSICF_NOSCROLL);
}

std::string EntryList::Caption(std::size_t row) const {
  const auto edit = edited_.find(row);
  if (edit != edited_.end()) return Narrow(edit->second);
  if (row >= lod::LODCat.size()) return {};
  return lod::Cp1251ToUtf8(lod::LODCat[row].Name);
}

std::size_t EntryList::SelectedCount() const { return ListView_GetSelectedCount(list_); }

std::size_t EntryList::FirstSelected() const {
  return static_cast<std::size_t>(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
}

std::vector<std::size_t> EntryList::SelectedRows() const {
  std::vector<std::size_t> rows;
  for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0;
       i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
    rows.push_back(static_cast<std::size_t>(i));
  return rows;
}

std::optional<std::size_t> EntryList::CurrentRow() const {
  const int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void EntryList::SelectRows(const std::vector<std::size_t>& rows, std::size_t current) {
  // A selection of many separate rows is one message to the list per row.
  // They go to the list's own procedure, past the subclasses that name it
  // for a screen reader and keep its focus shown, which answer none of
  // them: each message through a subclass looks up the window's property,
  // and under wine that is a round trip to the server. The list itself
  // still tells the window and a screen reader of each change.
  const auto listProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(list_, GCLP_WNDPROC));
  const auto setSelected = [&](int row, bool selected) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    CallWindowProcW(listProc, list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                    reinterpret_cast<LPARAM>(&item));
  };
  // The list repaints each row whose state changes (under wine a round trip
  // to the server a row); past a few hundred rows it is told to hold off
  // and repaints once, which costs it more than a few rows would.
  const std::size_t before = ListView_GetSelectedCount(list_);
  const bool oneRepaint = before + rows.size() > kRowsRepaintedOneByOne;
  if (oneRepaint) SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  if (rows.size() == rows_) {
    setSelected(-1, true);
  } else {
    // The rows selected now are let go one by one unless they are most of
    // the list: the list answers "every row" by going through every row,
    // which costs as much as letting go of a quarter of them one by one.
    if (before > rows_ / 4) {
      setSelected(-1, false);
    } else {
      for (int row = static_cast<int>(CallWindowProcW(listProc, list_, LVM_GETNEXTITEM,
                                                      static_cast<WPARAM>(-1), LVNI_SELECTED));
           row >= 0; row = static_cast<int>(CallWindowProcW(listProc, list_, LVM_GETNEXTITEM,
                                                            static_cast<WPARAM>(row), LVNI_SELECTED)))
        setSelected(row, false);
    }
    for (const std::size_t row : rows) setSelected(static_cast<int>(row), true);
  }
  if (oneRepaint) {
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, FALSE);
  }
  ListView_SetItemState(list_, static_cast<int>(current), LVIS_FOCUSED, LVIS_FOCUSED);
  ListView_SetSelectionMark(list_, static_cast<int>(current));
  ListView_EnsureVisible(list_, static_cast<int>(current), FALSE);
}

bool EntryList::OnNotify(NMHDR* header, int dpi, LRESULT& result) {
  result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(header)->item);
      return true;
    case LVN_BEGINLABELEDITW:
      result = FALSE;  // the first column may be edited in place
      return true;
    case LVN_ENDLABELEDITW:
      result = OnEndLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(header)->item) ? TRUE : FALSE;
      return true;
    case LVN_GETINFOTIPW:
      result = OnInfoTip(reinterpret_cast<NMLVGETINFOTIPW*>(header), dpi);
      return true;
    case LVN_ODFINDITEMW:
      result = OnFindItem(*reinterpret_cast<NMLVFINDITEMW*>(header));
      return true;
  }
  return false;
}

void EntryList::OnGetDispInfo(LVITEMW& item) {
  // The virtual list asks for the texts of the rows it draws.
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';  // what shows if the text cannot be made
  const auto row = static_cast<std::size_t>(item.iItem);
  if (item.iSubItem == 0) {
    dispText_ = Widen(Caption(row));
  } else if (row < lod::LODCat.size()) {
    const lod::TLODCatRec rec = lod::LODCat[row];
    dispText_ = std::to_wstring(item.iSubItem == 1 ? rec.Position : rec.Size);
  } else {
    dispText_.clear();
  }
  lstrcpynW(item.pszText, dispText_.c_str(), item.cchTextMax);
}

bool EntryList::OnEndLabelEdit(const LVITEMW& item) {
  if (item.pszText == nullptr) return false;  // cancelled
  edited_[static_cast<std::size_t>(item.iItem)] = item.pszText;
  ListView_RedrawItems(list_, item.iItem, item.iItem);
  return true;
}

LRESULT EntryList::OnInfoTip(NMLVGETINFOTIPW* tip, int dpi) const {
  if (tip->pszText == nullptr || tip->cchTextMax <= 0) return 0;
  tip->pszText[0] = L'\0';
  if (tip->iItem < 0 || tip->iSubItem != 0) return 0;
  // The whole name, when the first column is too narrow for it (the list
  // leaves a margin on either side of a cell's text).
  const std::wstring caption = Widen(Caption(static_cast<std::size_t>(tip->iItem)));
  const int needed = ListView_GetStringWidth(list_, caption.c_str()) + layout::Scale(12, dpi);
  if (needed > ListView_GetColumnWidth(list_, 0))
    lstrcpynW(tip->pszText, caption.c_str(), tip->cchTextMax);
  return 0;
}

LRESULT EntryList::OnFindItem(const NMLVFINDITEMW& find) {
  const LVFINDINFOW& info = find.lvfi;
  if ((info.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || info.psz == nullptr) return -1;
  std::string typed;
  try {
    typed = Narrow(info.psz);
  } catch (const lod::EInOutError&) {
    return -1;  // not valid UTF-16: no name starts with it
  }
  const std::optional<std::size_t> row = window::TypeAheadRow(
      typed, find.iStart < 0 ? 0 : static_cast<std::size_t>(find.iStart), rows_,
      [this](std::size_t r) { return Caption(r); }, (info.flags & LVFI_WRAP) != 0,
      (info.flags & LVFI_PARTIAL) != 0 ? window::TypeAheadMatch::kStart : window::TypeAheadMatch::kWhole);
  if (row) found_ = row;
  return row ? static_cast<LRESULT>(*row) : -1;
}
