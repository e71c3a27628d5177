// The rows of the entry list: name, position in the archive, size. Row i
// shows catalog record i; the name can be edited in place, which changes only
// what the row shows.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class EntryListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Removes every row, the pending ones included.
  void clear();
  // Queues one row at the end; it shows once flushed. A load appends tens of
  // thousands of rows without handling events in between, so the view learns
  // of them in one step instead of one per row.
  void append(QString name, std::uint32_t position, std::uint32_t size);
  // Shows the queued rows.
  void flush();
  // The name a shown row shows: the entry's, or what was typed over it.
  const QString& name(int row) const { return rows_[static_cast<std::size_t>(row)].name; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The list's type-ahead asks here, with the letters typed, from the row
  // it names: the row of window/TypeAhead.h. Other searches are Qt's.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;
  // The row the type-ahead last found, taken once: the view asks after its
  // search.
  std::optional<int> takeTypeAheadRow() const { return std::exchange(typeAheadRow_, std::nullopt); }

 private:
  struct Row {
    QString name;
    std::uint32_t position;
    std::uint32_t size;
  };
  std::vector<Row> rows_;
  std::vector<Row> pending_;
  mutable std::optional<int> typeAheadRow_;  // see takeTypeAheadRow()
};
