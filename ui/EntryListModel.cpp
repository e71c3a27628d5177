/*
 * Serves the entry list to Qt's views as a table of name, position and size. Rows queued by
 * append() wait in pending_ and reach rows_, which the views read, only in flush(), so a load has
 * to end with one. A type-ahead search comes in through match(), which also leaves the row it
 * found in typeAheadRow_ for the view to collect.
 */
#include "ui/EntryListModel.h"

#include <iterator>
#include <optional>

#include "window/Form.h"
#include "window/TypeAhead.h"

namespace {

enum Column { kName, kPosition, kSize, kColumnCount };

}  // namespace

void EntryListModel::clear() {
  beginResetModel();
  rows_.clear();
  // Rows still queued for the old list would otherwise appear at the next flush().
  pending_.clear();
  endResetModel();
}

void EntryListModel::append(QString name, std::uint32_t position, std::uint32_t size) {
  pending_.push_back(Row{std::move(name), position, size});
}

void EntryListModel::flush() {
  if (pending_.empty()) return;
  const int first = static_cast<int>(rows_.size());
  // Qt wants the last new row, not the one past it: with 100 rows shown and 3 queued the range is
  // 100 to 102. An empty queue would put the last row before the first, hence the early return.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(pending_.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()),
               std::make_move_iterator(pending_.end()));
  pending_.clear();
  endInsertRows();
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
  // Only the invisible root has rows; a cell has no children, or the view would take the table for
  // a tree.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EntryListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kName:
      return row.name;
    case kPosition:
      return QString::number(row.position);
    case kSize:
      return QString::number(row.size);
  }
  return {};
}

bool EntryListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kName || role != Qt::EditRole) return false;
  rows_[static_cast<std::size_t>(index.row())].name = value.toString();
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= static_cast<int>(std::size(form::kColumns))) return {};
  return QString::fromUtf8(form::kColumns[section].caption);
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kName) f |= Qt::ItemIsEditable;
  // Rows can be dragged out of the list as files.
  if (index.isValid()) f |= Qt::ItemIsDragEnabled;
  return f;
}

QModelIndexList EntryListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                      Qt::MatchFlags flags) const {
  // The type-ahead looks at the shown names from whichever cell is current.
  const bool typeAhead = role == Qt::DisplayRole && start.isValid() && !start.parent().isValid() &&
                         hits == 1 && (flags & Qt::MatchTypeMask) == Qt::MatchStartsWith &&
                         !(flags & (Qt::MatchCaseSensitive | Qt::MatchRecursive));
  // A search for several hits, or one that minds case, goes to Qt.
  if (!typeAhead) return QAbstractTableModel::match(start, role, value, hits, flags);
  const std::optional<std::size_t> row = window::TypeAheadRow(
      value.toString().toStdString(), static_cast<std::size_t>(start.row()), rows_.size(),
      [this](std::size_t r) { return rows_[r].name.toStdString(); }, flags.testFlag(Qt::MatchWrap));
  // A miss leaves typeAheadRow_ as it was, so the caller has to empty it before searching.
  if (!row) return {};
  typeAheadRow_ = static_cast<int>(*row);
  // The hit is the name cell, whatever column the search started from.
  return {index(static_cast<int>(*row), kName)};
}
