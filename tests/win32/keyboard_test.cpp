// The Win32 face by keyboard: keys typed through the system's input queue
// and pumped through the program's own loop, every dialog a real modal
// window that takes the focus. After each command the focus is on an enabled
// control, so Esc reaches the question; F2 renames; Esc in the in-place
// editor; the real question answers Esc with No.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/win32/driver.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"
#include "win32/Win32Dialogs.h"

using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;
using win32test::Click;
using win32test::DoubleClick;
using win32test::Key;
using win32test::ModalDialogs;
using win32test::Pump;
using win32test::Type;

namespace {

const std::string kQuestion = "confirm:Завершить работу программы?";

std::wstring CellText(HWND list, int row) {
  wchar_t text[256] = {};
  ListView_GetItemText(list, row, 0, text, 256);
  return text;
}

std::wstring TitleOf(HWND h) {
  wchar_t text[128] = {};
  GetWindowTextW(h, text, 128);
  return text;
}

class KeyboardTest : public ::testing::Test {
 public:  // the commands of the table drive the fixture
  static void SetUpTestSuite() { win32test::InitControls(); }
  KeyboardTest() {
    list = form.Control(layout::kListView1);
    win32test::Start(form, dialogs, quits);
  }
  ~KeyboardTest() override { lod::LODCat.clear(); }

  HWND control(int id) const { return form.Control(id); }
  // An archive of `n` entries, loaded.
  void load(int n) {
    LodBuilder b;
    for (int i = 0; i < n; ++i) b.Add("e" + std::to_string(i) + ".txt", lodtest::Packed("entry"));
    form.OpenArchive(windowtest::WriteArchive(dir, b));
    ASSERT_EQ(ListView_GetItemCount(list), n);
  }
  void select(int row) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Esc typed now is answered No; true when it brought up the question.
  bool escAsks() {
    dialogs.log.clear();
    dialogs.keys = {VK_ESCAPE};
    Key(VK_ESCAPE);
    Pump(form);
    return dialogs.log == Log{kQuestion};
  }

  TempDir dir, out;
  ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  int quits = 0;
};

struct Command {
  const char* name;
  std::function<void(KeyboardTest&)> run;
  int focusAfter;  // the control that has the focus after it; 0: any
};

TEST_F(KeyboardTest, AfterEveryCommandTheFocusIsOnAnEnabledControlAndEscAsks) {
  const std::vector<Command> commands = {
      {"Save all by a click", [](KeyboardTest& t) { Click(t.control(layout::kButton4)); },
       layout::kButton4},
      {"Save all by Enter",
       [](KeyboardTest& t) {
         SetFocus(t.control(layout::kButton4));
         Key(VK_RETURN);
       },
       layout::kButton4},
      {"Open cancelled",
       [](KeyboardTest& t) {
         SetFocus(t.control(layout::kButton1));
         Key(VK_RETURN);
       },
       layout::kButton1},
      {"Save cancelled",
       [](KeyboardTest& t) {
         t.select(0);
         SetFocus(t.list);
         Key(VK_RETURN);
       },
       layout::kListView1},
      {"About", [](KeyboardTest& t) { DoubleClick(t.control(layout::kImage1)); }, 0},
  };
  load(40);
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    const bool savesAll = std::string(c.name).starts_with("Save all");
    dialogs.log.clear();
    dialogs.folder = out.path().string();
    // The folder chooser is confirmed by Enter, and Esc is typed as soon as
    // it has closed: it comes during the walk, answered No. Every other
    // dialog is cancelled by Esc, the About box closed by Enter.
    dialogs.keys = savesAll ? std::deque<WORD>{VK_RETURN, VK_ESCAPE}
                            : std::deque<WORD>{std::string(c.name) == "About" ? WORD{VK_RETURN}
                                                                              : WORD{VK_ESCAPE}};
    bool askedDuringWalk = false;
    dialogs.afterClose = [&](const std::string& what) {
      if (what == "dir") Key(VK_ESCAPE);
    };
    dialogs.whileOpen = [&](const std::string& what, HWND) {
      if (what == kQuestion) askedDuringWalk = form.isSavingAll();
    };
    c.run(*this);
    Pump(form);
    dialogs.afterClose = nullptr;
    dialogs.whileOpen = nullptr;
    if (savesAll) {
      EXPECT_EQ(dialogs.log, (Log{"dir", kQuestion}));
      EXPECT_TRUE(askedDuringWalk);
      EXPECT_EQ(lodtest::FilesIn(out.path()).size(), 40u);
    } else {
      EXPECT_EQ(dialogs.log.size(), 1u);
    }
    EXPECT_EQ(quits, 0);
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr) << "the focus is nobody's";
    EXPECT_TRUE(IsChild(form.Handle(), focus));
    EXPECT_TRUE(IsWindowEnabled(focus));
    // The control that had it, the one a disabling command took it from too.
    if (c.focusAfter != 0) {
      EXPECT_EQ(focus, control(c.focusAfter));
    }
    EXPECT_TRUE(escAsks()) << "log: " << (dialogs.log.empty() ? "" : dialogs.log[0]);
    EXPECT_EQ(quits, 0);
    // Tab still moves.
    Key(VK_TAB);
    Pump(form);
    EXPECT_NE(GetFocus(), focus);
    EXPECT_TRUE(IsChild(form.Handle(), GetFocus()));
  }
}

// A key pressed with two modifiers held.
void KeyWithTwo(WORD first, WORD second, WORD vk) {
  INPUT in[6] = {};
  for (INPUT& i : in) i.type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[5].ki.wVk = first;
  in[1].ki.wVk = in[4].ki.wVk = second;
  in[2].ki.wVk = in[3].ki.wVk = vk;
  in[3].ki.dwFlags = in[4].ki.dwFlags = in[5].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(6, in, sizeof(INPUT));
}

// The key table's modifiers, through the program's own message loop: with
// one more modifier a key is no command (as on Linux, where the same table
// is read). Ctrl+Shift+F used to open Find here.
TEST_F(KeyboardTest, CommandKeysTakeExactlyTheirModifiers) {
  load(3);
  select(0);
  SetFocus(list);
  KeyWithTwo(VK_CONTROL, VK_SHIFT, 'F');
  win32test::KeyWith(VK_SHIFT, VK_F3);
  win32test::KeyWith(VK_CONTROL, VK_F1);
  win32test::KeyWith(VK_CONTROL, VK_F2);
  Pump(form);
  EXPECT_EQ(form.findDialog(), nullptr);
  EXPECT_EQ(form.Previews().size(), 0u);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  EXPECT_TRUE(dialogs.log.empty());
  // Exactly Ctrl+F finds.
  win32test::KeyWith(VK_CONTROL, 'F');
  Pump(form);
  EXPECT_NE(form.findDialog(), nullptr);
}

TEST_F(KeyboardTest, F2RenamesTheSelectedRow) {
  load(3);
  select(1);
  SetFocus(list);
  Key(VK_F2);
  Pump(form);
  HWND editor = ListView_GetEditControl(list);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetFocus(), editor);
  SendMessageW(editor, EM_SETSEL, 0, -1);
  Type(L"новое.txt");
  Key(VK_RETURN);  // ends the edit, saves nothing
  Pump(form);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  EXPECT_EQ(CellText(list, 1), L"новое.txt");
  EXPECT_TRUE(dialogs.log.empty());
  // Enter now saves the row under its new name.
  dialogs.keys = {VK_ESCAPE};
  Key(VK_RETURN);
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{"save:новое.txt"});

  // No row selected: F2 opens nothing.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  SetFocus(list);
  Key(VK_F2);
  Pump(form);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
}

// The question takes the focus from the editor, which then ends the edit
// with what was typed; the Qt face does the same. Answered Yes, the program
// ends; answered No, the typed name stays, and the window runs on.
TEST_F(KeyboardTest, EscInTheEditorAsksAndTheTypedNameStays) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    quits = 0;
    load(3);
    select(0);
    SetFocus(list);
    Key(VK_F2);
    Pump(form);
    ASSERT_NE(ListView_GetEditControl(list), nullptr);
    SendMessageW(ListView_GetEditControl(list), EM_SETSEL, 0, -1);
    Type(L"typed.txt");
    Pump(form);
    dialogs.log.clear();
    dialogs.keys = {yes ? WORD{VK_RETURN} : WORD{VK_ESCAPE}};
    HWND focusInQuestion = nullptr;
    dialogs.whileOpen = [&](const std::string&, HWND focus) { focusInQuestion = focus; };
    Key(VK_ESCAPE);
    Pump(form);
    dialogs.whileOpen = nullptr;
    EXPECT_EQ(dialogs.log, Log{kQuestion});
    ASSERT_NE(focusInQuestion, nullptr);
    EXPECT_FALSE(IsChild(form.Handle(), focusInQuestion)) << "the question did not take the focus";
    EXPECT_EQ(quits, yes ? 1 : 0);
    EXPECT_EQ(ListView_GetEditControl(list), nullptr);
    EXPECT_EQ(CellText(list, 0), L"typed.txt");
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(IsChild(form.Handle(), focus));
  }
}

// The real question, answered by the keyboard or its close box once it is
// the foreground window.
class RealQuestion {
 public:
  // `answer`: a key, or 0 for the close box.
  explicit RealQuestion(WORD answer) : answer_(answer) {
    self_ = this;
    timer_ = SetTimer(nullptr, 0, 30, Tick);
  }
  ~RealQuestion() {
    KillTimer(nullptr, timer_);
    self_ = nullptr;
  }
  std::wstring title;
  bool ignored = false;  // the answer did not close it

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    RealQuestion* q = self_;
    HWND shown = GetForegroundWindow();
    if (q == nullptr || shown == nullptr || GetWindowThreadProcessId(shown, nullptr) != GetCurrentThreadId() ||
        (GetWindowLongW(shown, GWL_STYLE) & WS_CHILD) != 0 || TitleOf(shown) != L"Confirm")
      return;
    if (q->tries++ == 0) {
      q->title = TitleOf(shown);
      if (q->answer_ == 0)
        PostMessageW(shown, WM_SYSCOMMAND, SC_CLOSE, 0);
      else
        Key(q->answer_);
    } else if (q->tries > 10) {
      // Still open: the answer was ignored. "n" answers a message box.
      q->ignored = true;
      Key('N');
      PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
    }
  }
  static inline RealQuestion* self_ = nullptr;
  WORD answer_;
  UINT_PTR timer_;
  int tries = 0;
};

TEST(Win32Question, EscAndTheCloseBoxAnswerNoEnterYes) {
  Win32Dialogs dialogs;
  const struct {
    const char* name;
    WORD answer;
    bool yes;
  } cases[] = {{"Esc", VK_ESCAPE, false}, {"close box", 0, false}, {"Enter", VK_RETURN, true},
               {"n", 'N', false}, {"y", 'Y', true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RealQuestion question(c.answer);
    EXPECT_EQ(dialogs.confirm("Завершить работу программы?"), c.yes);
    EXPECT_EQ(question.title, L"Confirm");
    EXPECT_FALSE(question.ignored);
  }
}

}  // namespace
