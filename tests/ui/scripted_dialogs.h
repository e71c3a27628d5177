// A stand-in for the window's dialogs: answers come from queues that a test
// fills, and every dialog that the window shows is logged in order. Texts are
// Qt's here, to sit well with the window's controls in the tests.
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "window/Dialogs.h"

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

  std::optional<std::string> openFile() override {
    show(QStringLiteral("open"));
    return S(take(openAnswers, std::optional<QString>()));
  }
  std::optional<std::string> saveFile(const std::string& proposedName) override {
    show(QStringLiteral("save:") + Q(proposedName));
    return S(take(saveAnswers, std::optional<QString>()));
  }
  std::string selectDir(const std::string& prompt) override {
    show(QStringLiteral("dir:") + Q(prompt));
    return take(dirAnswers, QString()).toStdString();
  }
  void message(const std::string& text) override { show(QStringLiteral("message:") + Q(text)); }
  bool confirm(const std::string& text) override {
    show(QStringLiteral("confirm:") + Q(text));
    return take(confirmAnswers, false);
  }
  void about(const std::string& caption, const std::string& text) override {
    show(QStringLiteral("about:") + Q(caption) + QLatin1Char('|') + Q(text));
  }
  void errorBox(const std::string& caption, const std::string& text) override {
    show(QStringLiteral("error:") + Q(caption) + QLatin1Char('|') + Q(text));
  }

 private:
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  static std::optional<std::string> S(const std::optional<QString>& s) {
    if (!s) return std::nullopt;
    return s->toStdString();
  }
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
