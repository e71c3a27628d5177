// A stand-in for the window's dialogs: answers come from queues that a test
// fills, and every dialog that the window shows is logged in order.
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "Dialogs.h"

class ScriptedDialogs : public Dialogs {
 public:
  std::deque<std::optional<QString>> openAnswers;  // nullopt: Cancel
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<QString> dirAnswers;  // empty: Cancel
  std::deque<bool> confirmAnswers;
  // "open", "save:<proposed name>", "dir:<prompt>", "message:<text>",
  // "confirm:<text>", "about:<caption>|<text>", "error:<caption>|<text>".
  QStringList log;
  // Called as each dialog shows, with its log line, to look at the window
  // while the dialog is open.
  std::function<void(const QString&)> onShow;

  void reset() {
    openAnswers.clear();
    saveAnswers.clear();
    dirAnswers.clear();
    confirmAnswers.clear();
    log.clear();
    onShow = nullptr;
  }

  std::optional<QString> openFile(QWidget*) override {
    show(QStringLiteral("open"));
    return take(openAnswers, std::optional<QString>());
  }
  std::optional<QString> saveFile(QWidget*, const QString& proposedName) override {
    show(QStringLiteral("save:") + proposedName);
    return take(saveAnswers, std::optional<QString>());
  }
  QString selectDir(QWidget*, const QString& prompt) override {
    show(QStringLiteral("dir:") + prompt);
    return take(dirAnswers, QString());
  }
  void message(QWidget*, const QString& text) override { show(QStringLiteral("message:") + text); }
  bool confirm(QWidget*, const QString& text) override {
    show(QStringLiteral("confirm:") + text);
    return take(confirmAnswers, false);
  }
  void about(QWidget*, const QString& caption, const QString& text) override {
    show(QStringLiteral("about:") + caption + QLatin1Char('|') + text);
  }
  void errorBox(QWidget*, const QString& caption, const QString& text) override {
    show(QStringLiteral("error:") + caption + QLatin1Char('|') + text);
  }

 private:
  void show(const QString& line) {
    log << line;
    if (onShow) onShow(line);
  }
  // An unscripted dialog is cancelled and logged, so the test sees it.
  template <typename T>
  T take(std::deque<T>& answers, T cancel) {
    if (answers.empty()) {
      log << QStringLiteral("(unscripted)");
      return cancel;
    }
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};
