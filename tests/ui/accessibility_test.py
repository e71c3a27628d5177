#!/usr/bin/env python3
"""The Qt window as a screen reader finds it, through AT-SPI: the roles and
names of the controls, the rows of the list, the labels tied to their
values, the progress bar's value, the in-place editor while it is open, the
press actions of a button and of the icon (which opens About), the rows'
menu with its items while it is open, and then, in a second run on an
archive of its own, a text preview read through the Text interface and a
picture's name.

Run it inside its own session bus on a virtual X server, as ctest does:

    xvfb-run -a dbus-run-session -- /usr/bin/python3 accessibility_test.py ZORVIK TWO_ENTRY_LOD_PY

It starts its own accessibility bus and the program, and ends both.
"""
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import pyatspi
from gi.repository import GLib

ZORVIK, MAKE_ARCHIVE = sys.argv[1], sys.argv[2]
# Each wait gives up after this long: a step that never happens fails the
# test instead of hanging it.
WAIT = 15.0
F1, F2, F3 = 0xFFBE, 0xFFBF, 0xFFC0  # key symbols
ESC, PAGE_DOWN = 0xFF1B, 0xFF56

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
    previews = os.path.join(work, "previews.lod")
    make_previews(previews)

    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    # The program looks for the accessibility bus once, at its start.
    wait_for(lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0,
        "the accessibility bus")
    try:
        with_program(archive, run)
        with_program(previews, previews_heard)
    finally:
        # The launcher ends the accessibility bus it started.
        bus.terminate()
        bus.wait()
    if failures:
        raise SystemExit(f"{len(failures)} failed")


def with_program(archive, checks):
    """Starts the program on `archive`, runs `checks` and ends it with "Выход"."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    zorvik = subprocess.Popen([ZORVIK, archive], env=env)
    try:
        checks(archive)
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


# The text preview's lines, Cyrillic and with a tab, ends of both kinds.
NOTES = [f"{i:03d}\tстрока {i}, значение {i * i}" for i in range(40)]


def png_rgba16(width, height):
    """A PNG of 16 bits a channel, red, green, blue and alpha (64 bits a pixel)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(range(8 * width)) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_previews(path):
    spec = importlib.util.spec_from_file_location("two_entry_lod", MAKE_ARCHIVE)
    maker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(maker)
    notes = "".join(line + ("\r\n" if i % 2 else "\n") for i, line in enumerate(NOTES))
    maker.write(path, [(b"notes.txt", notes.encode("utf-8")), (b"deep.png", png_rgba16(3, 2))])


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


def open_preview(lst, row, title):
    """Selects `row` with a click and opens its preview with F3."""
    cell = lst.queryTable().getAccessibleAt(row, 0).queryComponent()
    x, y = cell.getPosition(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + 10, y + 5, pyatspi.MOUSE_B1C)
    wait_for(lambda: lst.queryTable().isRowSelected(row), f"the click to select row {row}")
    pyatspi.Registry.generateKeyboardEvent(F3, None, pyatspi.KEY_SYM)
    return wait_for(lambda: window_named(title), f'the preview "{title}"',
                    lambda: f"(windows {[w.name for w in windows()]})")


def close_preview(title):
    pyatspi.Registry.generateKeyboardEvent(ESC, None, pyatspi.KEY_SYM)
    wait_for(lambda: window_named(title) is None, f'the preview "{title}" to close')


def dump(node, depth=0):
    """The preview as a screen reader's explorer shows it, printed."""
    line = f"{'  ' * depth}[{node.getRoleName()}] {node.name!r}"
    if node.description:
        line += f" description={node.description!r}"
    print("dump " + line)
    if "Text" in pyatspi.listInterfaces(node):
        text = node.queryText()
        caret = text.caretOffset
        print(f"dump {'  ' * depth}  text: {text.characterCount} characters, caret at {caret}, "
              f"caret's line {text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)[0]!r}")
        for line in text.getText(0, 120).split("\n")[:3]:
            print(f"dump {'  ' * depth}  | {line}")
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child.getRole() != pyatspi.ROLE_SCROLL_BAR:
            dump(child, depth + 1)


def previews_heard(archive):
    moved = []
    pyatspi.Registry.registerEventListener(lambda e: moved.append(e.detail1), "object:text-caret-moved")
    frame = wait_for(lambda: window_named("Зорвик LODов - "), "the window with the previews' archive")
    lst = find(frame, pyatspi.ROLE_TREE, "Файлы архива") or find(frame, pyatspi.ROLE_TREE_TABLE, "Файлы архива")

    # A text preview: a frame named by its title, described by its status
    # line; its rows a text of one line each, the caret on the top row.
    title = "Просмотр - notes.txt"
    preview = open_preview(lst, 0, title)
    check(preview.getRole() == pyatspi.ROLE_FRAME, f"the preview is a frame ({preview.getRoleName()})")
    check(preview.name == title, f"the preview's name is its title ({preview.name!r})")
    size = sum(len(line.encode()) + (2 if i % 2 else 1) for i, line in enumerate(NOTES))
    check(preview.description == f"Не упакован: {size} байт.",
          f"the preview's description is its status line ({preview.description!r})")
    pane = find(preview, pyatspi.ROLE_TEXT, title)
    check(pane is not None, "the rows are a text named by the title")
    dump(preview)
    text = pane.queryText()
    shown = [line.replace("\t", " " * 5) for line in NOTES]  # the tab to column 8
    first = text.getText(0, len(shown[0]) + 1 + len(shown[1]))
    check(first == shown[0] + "\n" + shown[1], f"the first rows, one a line ({first!r})")
    check(text.characterCount == len("\n".join(shown)), f"the text's length ({text.characterCount})")
    check(text.caretOffset == 0, f"the caret starts on the first row ({text.caretOffset})")
    line = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    check(line == shown[0], f"the caret's line ({line!r})")
    # Page Down: the caret moves to the new top row, and says so.
    pyatspi.Registry.generateKeyboardEvent(PAGE_DOWN, None, pyatspi.KEY_SYM)
    caret = wait_for(lambda: moved and moved[-1] > 0 and moved[-1], "the caret to move with Page Down")
    row = "\n".join(shown)[:caret].count("\n")
    line = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    check(row > 0 and text.caretOffset == caret and line == shown[row],
          f"after Page Down the caret is on row {row} ({line!r})")
    close_preview(title)

    # A picture: an image named by its format, size and depth.
    title = "Просмотр - deep.png"
    preview = open_preview(lst, 1, title)
    image = find(preview, pyatspi.ROLE_IMAGE)
    check(image is not None and image.name == "PNG, 3 x 2, 64 бит",
          f"the picture is an image named by its header ({image.name if image else None!r})")
    check(find(preview, pyatspi.ROLE_TEXT) is None, "the picture has no text")
    close_preview(title)


if __name__ == "__main__":
    main()
