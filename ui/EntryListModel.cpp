#include "ui/EntryListModel.h"

#include <iterator>

#include "window/Form.h"

namespace {

enum Column { kName, kPosition, kSize, kColumnCount };

}  // namespace

void EntryListModel::clear() {
  beginResetModel();
  rows_.clear();
  pending_.clear();
  endResetModel();
}

void EntryListModel::append(QString name, std::uint32_t position, std::uint32_t size) {
  pending_.push_back(Row{std::move(name), position, size});
}

void EntryListModel::flush() {
  if (pending_.empty()) return;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(pending_.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()),
               std::make_move_iterator(pending_.end()));
  pending_.clear();
  endInsertRows();
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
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
