#!/usr/bin/env python3
"""The Qt window as a screen reader finds it, through AT-SPI: the roles and
names of the controls, the rows of the list, the labels tied to their
values, the progress bar's value, the in-place editor while it is open, the
press actions of a button and of the icon (which opens About), and the
rows' menu with its items while it is open.

Run it inside its own session bus on a virtual X server, as ctest does:

    xvfb-run -a dbus-run-session -- /usr/bin/python3 accessibility_test.py ZORVIK TWO_ENTRY_LOD_PY

It starts its own accessibility bus and the program, and ends both.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

ZORVIK, MAKE_ARCHIVE = sys.argv[1], sys.argv[2]
# Each wait gives up after this long: a step that never happens fails the
# test instead of hanging it.
WAIT = 15.0
F1, F2 = 0xFFBE, 0xFFBF  # key symbols

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def wait_for(find, what, explain=lambda: ""):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        # The events a listener waits for come through the main loop.
        while GLib.MainContext.default().pending():
            GLib.MainContext.default().iteration(False)
        try:
            found = find()
        except Exception:  # an object that went away while it was read
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise SystemExit(f"FAIL timed out waiting for {what} {explain()}")


def descendants(node, depth=0):
    if node is None or depth > 6:
        return
    yield node
    # The list's cells are read through its table, not walked.
    if node.getRole() in (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE):
        count = min(node.childCount, 16)
    else:
        count = node.childCount
    for i in range(count):
        yield from descendants(node.getChildAtIndex(i), depth + 1)


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zorvik":
            return app
    return None


def windows():
    app = program()
    return [app.getChildAtIndex(i) for i in range(app.childCount)] if app else []


def window_named(prefix):
    return next((w for w in windows() if w.name.startswith(prefix)), None)


def find(root, role, name=None):
    return next((n for n in descendants(root)
                 if n.getRole() == role and (name is None or n.name == name)), None)


def relations(node):
    return {(r.getRelationType(), r.getTarget(0).name) for r in node.getRelationSet()}


def press(node):
    """Runs the node's first action and returns how long the call took."""
    action = node.queryAction()
    start = time.monotonic()
    action.doAction(0)
    return time.monotonic() - start


def close_box(title, text):
    """The modal box titled `title` shows `text`; its OK button closes it."""
    box = wait_for(lambda: window_named(title), f'the box "{title}"')
    check(find(box, pyatspi.ROLE_LABEL, text) is not None, f'the box "{title}" says "{text}"')
    press(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    wait_for(lambda: window_named(title) is None, f'the box "{title}" to close')


def main():
    work = tempfile.mkdtemp(prefix="zorvik-a11y.")
    archive = os.path.join(work, "two.lod")
    subprocess.run([sys.executable, MAKE_ARCHIVE, archive], check=True)

    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    # The program looks for the accessibility bus once, at its start.
    wait_for(lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0,
        "the accessibility bus")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    zorvik = subprocess.Popen([ZORVIK, archive], env=env)
    try:
        run(archive)
        # "Выход", pressed by its action, ends the program.
        frame = window_named("Зорвик LODов")
        press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Выход"))
        try:
            check(zorvik.wait(WAIT) == 0, '"Выход" pressed by its action ends the program')
        except subprocess.TimeoutExpired:
            check(False, '"Выход" pressed by its action ends the program')
    finally:
        if zorvik.poll() is None:
            zorvik.kill()
            zorvik.wait()
        # The launcher ends the accessibility bus it started.
        bus.terminate()
        bus.wait()
    if failures:
        raise SystemExit(f"{len(failures)} failed")


def run(archive):
    # What takes the focus, as a screen reader follows it. The program learns
    # of a listener some time after it is registered, so it is registered
    # first of all.
    focused = []
    pyatspi.Registry.registerEventListener(
        lambda e: e.detail1 and focused.append(e.source), "object:state-changed:focused")
    frame = wait_for(lambda: window_named("Зорвик LODов - "), "the window with the archive loaded")
    check(frame.getRole() == pyatspi.ROLE_FRAME, f"the window is a frame ({frame.getRoleName()})")
    check(frame.name == "Зорвик LODов - " + archive, "the window's name is its caption")

    for name in ("Открыть", "Сохранить", "Сохранить все", "Выход"):
        check(find(frame, pyatspi.ROLE_PUSH_BUTTON, name) is not None, f'a button "{name}"')
    check(find(frame, pyatspi.ROLE_CHECK_BOX, "Распаковать") is not None, 'a check box "Распаковать"')

    # The list: its name, its columns, and each row read as name, position, size.
    lst = find(frame, pyatspi.ROLE_TREE, "Файлы архива") or find(frame, pyatspi.ROLE_TREE_TABLE, "Файлы архива")
    check(lst is not None, 'the list is named "Файлы архива"')
    table = lst.queryTable()
    check((table.nRows, table.nColumns) == (2, 3), f"the list has 2 rows of 3 columns ({table.nRows}, {table.nColumns})")
    headers = [lst.getChildAtIndex(i).name for i in range(3)]
    check(headers == ["Имя файла", "Позиция в LODе", "Размер"], f"the columns {headers}")
    rows = [[table.getAccessibleAt(r, c).name for c in range(3)] for r in range(2)]
    # The archive's data starts after the header (288 bytes) and two records.
    check(rows == [["readme.txt", "352", "28"], ["карта.bin", "380", "3"]], f"the rows {rows}")

    # The labels name their values.
    path = find(frame, pyatspi.ROLE_LABEL, archive)
    count = find(frame, pyatspi.ROLE_LABEL, "2")
    for label, value, node in (("Файл:", archive, path), ("Позиций:", "2", count)):
        bold = find(frame, pyatspi.ROLE_LABEL, label)
        check(bold is not None and (pyatspi.RELATION_LABEL_FOR, value) in relations(bold),
              f'"{label}" is the label for "{value}"')
        check(node is not None and (pyatspi.RELATION_LABELLED_BY, label) in relations(node),
              f'"{value}" is labelled by "{label}"')

    # The progress bar: its name and its value.
    bar = find(frame, pyatspi.ROLE_PROGRESS_BAR, "Ход записи")
    check(bar is not None, 'the progress bar is named "Ход записи"')
    value = bar.queryValue()
    # The load set its range to the count of records.
    check(value.minimumValue == 0 and value.maximumValue == 2 and 0 <= value.currentValue <= 2,
          f"the bar's value {value.currentValue} of {value.minimumValue}..{value.maximumValue}")

    # A button pressed through its action: "Сохранить" with no row selected.
    save = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Сохранить")
    took = press(save)
    check(took < 2, f'"Сохранить" pressed by its action returns at once ({took:.2f} s)')
    close_box("Error", "Нужно выделить из списка один файл.")

    # The icon: named for what it opens, and its action opens About once the
    # call has returned.
    icon = find(frame, pyatspi.ROLE_IMAGE, "О программе")
    check(icon is not None, 'the icon is an image named "О программе"')
    action = icon.queryAction()
    check(action.nActions == 1, f"the icon has one action ({action.nActions})")
    took = press(icon)
    check(took < 2, f"the icon's action returns before the box runs ({took:.2f} s)")
    close_box("О программе", "Зорвик LOD файлов. © Команда Зорвика, 2026")

    # The in-place editor, while it is open, is a text with the row's name.
    editor_shown(frame, lst, focused)

    # The rows' menu, while it is open, with its items.
    row_menu_heard()


def editor_shown(frame, lst, focused):
    # A click selects the first row; F2 then opens the editor on its name.
    cell = lst.queryTable().getAccessibleAt(0, 0).queryComponent()
    x, y = cell.getPosition(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + 10, y + 5, pyatspi.MOUSE_B1C)
    wait_for(lambda: lst.queryTable().isRowSelected(0), "the click to select the first row")
    focused.clear()
    pyatspi.Registry.generateKeyboardEvent(F2, None, pyatspi.KEY_SYM)
    # A screen reader follows the focus: the editor announces itself.
    editor = wait_for(lambda: next((n for n in focused if n.getRole() == pyatspi.ROLE_TEXT), None),
                      "the in-place editor to take the focus",
                      lambda: f"(windows {[w.name for w in windows()]}, focus went to "
                              f"{[(n.getRoleName(), n.name) for n in focused]})")
    text = editor.queryText()
    check(text.getText(0, -1) == "readme.txt", f'the editor holds the name ({text.getText(0, -1)!r})')
    check(editor.getState().contains(pyatspi.STATE_EDITABLE), "the editor is editable")
    # It lies in the list (on the list's viewport, which Qt shows as a filler).
    ancestors, node = [], editor.parent
    while node is not None and len(ancestors) < 8:
        ancestors.append(node)
        node = node.parent
    check(any(a.getRole() == lst.getRole() and a.name == "Файлы архива" for a in ancestors),
          "the editor lies in the list")
    # F1 is the editor's own while it is open: no About.
    pyatspi.Registry.generateKeyboardEvent(F1, None, pyatspi.KEY_SYM)
    time.sleep(0.5)
    check(window_named("О программе") is None and editor.getState().contains(pyatspi.STATE_FOCUSED),
          "F1 in the editor opens nothing")
    # Enter ends the edit; the focus goes back to the list, where F1 opens
    # About.
    focused.clear()
    pyatspi.Registry.generateKeyboardEvent(0xFF0D, None, pyatspi.KEY_SYM)  # Enter
    wait_for(lambda: any(n.getRole() != pyatspi.ROLE_TEXT for n in focused),
             "the list to take the focus back")
    pyatspi.Registry.generateKeyboardEvent(F1, None, pyatspi.KEY_SYM)
    close_box("О программе", "Зорвик LOD файлов. © Команда Зорвика, 2026")


def row_menu_heard():
    # Shift+F10 in the list (which has the focus) opens the rows' menu: a
    # popup menu of the program, its items named as they show.
    shift, f10, esc = 50, 0xFFC7, 0xFF1B  # Shift's key code on the X server; key symbols
    popup = lambda: next((w for w in windows() if w.getRole() == pyatspi.ROLE_POPUP_MENU), None)
    pyatspi.Registry.generateKeyboardEvent(shift, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(f10, None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(shift, None, pyatspi.KEY_RELEASE)
    menu = wait_for(popup, "the rows' menu among the program's windows",
                    lambda: f"(windows {[(w.getRoleName(), w.name) for w in windows()]})")
    items = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
    names = [i.name for i in items]
    check(names == ["Сохранить", "Просмотр", "Найти...", "Копировать имя"], f"the menu's items {names}")
    check(all(i.getRole() == pyatspi.ROLE_MENU_ITEM for i in items),
          f"each is a menu item ({[i.getRoleName() for i in items]})")
    # Esc closes the menu alone, and it leaves the tree.
    pyatspi.Registry.generateKeyboardEvent(esc, None, pyatspi.KEY_SYM)
    wait_for(lambda: popup() is None, "the rows' menu to close")
    check(window_named("Зорвик LODов") is not None, "Esc closed the menu alone")


if __name__ == "__main__":
    main()
