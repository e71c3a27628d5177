// The scripted dialogs' log as Qt's tests compare it.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

inline QStringList QtLog(const std::vector<std::string>& log) {
  QStringList list;
  for (const std::string& line : log) list << QString::fromStdString(line);
  return list;
}
