#!/usr/bin/python3
"""A new user's first hour with the client, as a screen reader sees it: through the
desktop accessibility bus only, finding every control by its role and accessible name.

  first_hour.py CLIENT RUNTIME_DIR WORK_DIR

CLIENT is the VestrelPro program; RUNTIME_DIR holds the local socket of a service that
the caller started and ends; WORK_DIR is an empty folder for the throwaway desktop. The
user connects, makes a job with a weekly trigger (Monday to Friday, 22:00, the dialog's
defaults otherwise) and a task that runs /bin/true, submits it, and runs it twice. The job
must keep repeating: its trigger and task run every time, the task stays enabled, and the
overview keeps showing a next run. The client is closed at the end, so that the caller
can ask the service itself. Exit code 0 when all of it held; the reason otherwise.
"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session  # noqa: E402  (before pyatspi: it sets the session bus)

TIMEOUT = 15
JOB_NAME = "Backup at night"


class Screen:
    """What a screen reader offers: the tree of one application, searched by role and name."""

    def __init__(self, atspi, app):
        self.atspi = atspi
        self.app = app

    def _matches(self, node, role, name):
        try:
            if node.getRoleName() != role:
                return False
            return name is None or (name(node.name) if callable(name) else node.name == name)
        except Exception:  # a node that went away while looking
            return False

    def find_now(self, role, name=None, within=None, showing=False):
        def wanted(node):
            if not self._matches(node, role, name):
                return False
            return not showing or node.getState().contains(self.atspi.STATE_SHOWING)
        return self.atspi.findDescendant(within or self.app, wanted)

    def find(self, role, name=None, within=None, showing=False, timeout=TIMEOUT):
        return session.wait_for("%s %r" % (role, name), lambda: self.find_now(role, name, within, showing), timeout)

    def window(self, role, name, timeout=TIMEOUT):
        def top():
            for child in self.app:
                if child is not None and self._matches(child, role, name):
                    return child
            return None
        return session.wait_for("the %s %r" % (role, name), top, timeout)

    def enabled(self, node):
        return node.getState().contains(self.atspi.STATE_ENABLED)

    def press(self, node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "Toggle", "toggle", "click"):
            if wanted in names:
                return action.doAction(names.index(wanted))
        return action.doAction(0)

    def press_enabled(self, role, name, within=None):
        node = session.wait_for("%s %r to be enabled" % (role, name),
                                lambda: (lambda n: n if n is not None and self.enabled(n) else None)(
                                    self.find_now(role, name, within, showing=True)), TIMEOUT)
        self.press(node)
        return node

    def checked(self, node):
        return node.getState().contains(self.atspi.STATE_CHECKED)

    def select_tab(self, tab_list, name):
        for tab in tab_list:
            if tab is not None and tab.name == name:
                self.press(tab)
                return
        raise session.DesktopError("no tab %r in %r" % (name, tab_list.name))

    def choose(self, combo, item):
        """A combo box entry, as from the keyboard: focus, then arrow keys to the entry."""
        items = [child.name for child in combo[0]]
        if item not in items:
            raise session.DesktopError("%r offers %s, not %r" % (combo.description, items, item))
        combo.queryComponent().grabFocus()
        session.wait_for("focus in %r" % combo.description,
                         lambda: combo.getState().contains(self.atspi.STATE_FOCUSED), TIMEOUT)
        for _ in range(len(items)):
            if combo.name == item:
                return
            key = "Down" if items.index(item) > items.index(combo.name) else "Up"
            self.key(key)
            time.sleep(0.1)
        session.wait_for("%r to show %r" % (combo.description, item), lambda: combo.name == item, TIMEOUT)

    def key(self, name):
        keyval = {"Down": 0xff54, "Up": 0xff52, "Tab": 0xff09, "Return": 0xff0d}[name]
        self.atspi.Registry.generateKeyboardEvent(keyval, None, self.atspi.KEY_SYM)

    def type_into(self, node, text):
        node.queryEditableText().setTextContents(text)
        session.wait_for("%r to read %r" % (node.name, text), lambda: self.text_of(node) == text, TIMEOUT)

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)

    def cells(self, tree):
        """The overview's rows: the names of their cells, row by row."""
        table = tree.queryTable()
        return [[(table.getAccessibleAt(row, column) or tree).name for column in range(table.nColumns)]
                for row in range(table.nRows)]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def first_hour(screen):
    main = screen.window("frame", "Vestrel Pro - Client")

    # Server Control: the local socket is the default; connect.
    screen.press_enabled("push button", "Connect")
    create = screen.find("push button", "Create job", within=main, showing=True)
    session.wait_for("a connection (Create job enabled)", lambda: screen.enabled(create), TIMEOUT)

    # A new job: the caret is in Name.
    screen.press(create)
    name = screen.find("text", "Name of the job", within=main, showing=True)
    session.wait_for("the caret in Name", lambda: name.getState().contains(screen.atspi.STATE_FOCUSED), TIMEOUT)
    screen.type_into(name, JOB_NAME)

    # A weekly trigger, Monday to Friday at 22:00; everything else as the dialog offers it.
    editor_tabs = screen.find("page tab list", lambda n: True, within=main, showing=True)
    screen.select_tab(editor_tabs, "Triggers")
    screen.press_enabled("push button", "Create a trigger", within=main)
    dialog = screen.window("dialog", "Trigger Settings")
    uses = screen.find("spin button", lambda n: n.startswith("Number of uses"), within=dialog)
    kind = screen.find("combo box", lambda n: True, within=dialog, showing=True)
    screen.choose(kind, "Schedule time")
    when = screen.find("page tab list", lambda n: True, within=dialog, showing=True)
    screen.select_tab(when, "Weekly")
    for day in ("Monday", "Tuesday", "Wednesday", "Thursday", "Friday"):
        box = screen.find("check box", day, within=dialog, showing=True)
        if not screen.checked(box):
            screen.press(box)
        session.wait_for(day + " ticked", lambda: screen.checked(box), TIMEOUT)
    time_of_day = screen.find("spin button", "Set time", within=dialog, showing=True)
    screen.type_into(time_of_day, "22:00:00")
    check(screen.text_of(uses) == "Runs: every time",
          "a new weekly trigger runs %r, not every time" % screen.text_of(uses))
    preview = screen.find("label", "Next runs", within=dialog)
    check("22:00" in preview.description and "Sat" not in preview.description,
          "the next runs are not weekdays at 22:00: %r" % preview.description)
    screen.press_enabled("push button", "Apply", within=dialog)
    session.wait_for("the trigger dialog to close", lambda: screen.find_now("dialog", "Trigger Settings") is None,
                     TIMEOUT)

    # A task that runs a program.
    screen.select_tab(editor_tabs, "Tasks")
    screen.press_enabled("push button", "Create a task", within=main)
    dialog = screen.window("dialog", "Task Settings")
    uses = screen.find("spin button", lambda n: n.startswith("Number of uses"), within=dialog)
    check(screen.text_of(uses) == "Runs: every time", "a new task runs %r, not every time" % screen.text_of(uses))
    kind = screen.find("combo box", lambda n: True, within=dialog, showing=True)
    screen.choose(kind, "Run program")
    program = screen.find("text", lambda n: n.startswith("Program"), within=dialog, showing=True)
    screen.type_into(program, "/bin/true")
    screen.press_enabled("push button", "Apply", within=dialog)
    session.wait_for("the task dialog to close", lambda: screen.find_now("dialog", "Task Settings") is None, TIMEOUT)

    # Submit; the overview shows the job with a next run.
    screen.press_enabled("push button", lambda n: n.startswith("Submit"), within=main)
    overview = screen.find("tree", "Overview", within=main, showing=True)

    def job_row():
        for row in screen.cells(overview):
            if JOB_NAME in row:
                return row
        return None

    def promises_next_run():
        row = job_row()
        return row if row and any(cell.startswith("Next run") for cell in row) else None

    row = session.wait_for("a next run in the overview", promises_next_run, TIMEOUT)
    print("overview after submit:", screen.cells(overview))

    # Run it twice; it must still be there to run again.
    for attempt in (1, 2):
        select_row(screen, overview, JOB_NAME)
        screen.press_enabled("push button", "Start job or task", within=main)
        session.wait_for("run %d in the event log" % attempt, lambda: runs_logged(screen, main) >= attempt, TIMEOUT)
    # The overview after the runs: the next refresh has them.
    session.wait_for("the second run in the overview",
                     lambda: (lambda r: r if r and "1 of 1 tasks succeeded" in r else None)(job_row()), TIMEOUT)
    rows = screen.cells(overview)
    print("overview after two runs:", rows)
    row = job_row()
    check(any(cell.startswith("Next run") for cell in row) and not any("no runs left" in cell for cell in row),
          "after two runs the job promises no next run: %s" % row)
    task_rows = [r for r in rows if "Run program: /bin/true" in r]
    check(len(task_rows) == 1, "the task's row is not in the overview: %s" % rows)
    check(task_rows[0][1] == "Enabled", "after two runs the task is not enabled: %s" % task_rows[0])
    return row


def select_row(screen, tree, name):
    """Selects the row whose cell reads name, as a screen reader's table commands do."""
    table = tree.queryTable()
    for row in range(table.nRows):
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            if cell is not None and cell.name == name:
                table.addRowSelection(row)
                session.wait_for("the row %r selected" % name, lambda: table.isRowSelected(row), TIMEOUT)
                return
    raise session.DesktopError("no row %r" % name)


def runs_logged(screen, main):
    log = screen.find_now("table", "Event Log", within=main)
    if log is None:
        return 0
    table = log.queryTable()
    count = 0
    for row in range(table.nRows):
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            if cell is not None and "Task finished" in (cell.name or "") and JOB_NAME in cell.name:
                count += 1
    return count


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    client, runtime_dir, work = sys.argv[1:]
    # Told to stop (a time limit): end the desktop and the client on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    with session.Desktop(work) as desktop:
        import pyatspi

        process = desktop.start_client(client, runtime_dir)

        def application():
            if process.poll() is not None:
                raise session.DesktopError("the client ended: " + desktop.client_output(process))
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "Vestrel Pro - Client":
                    return app
            return None

        screen = Screen(pyatspi, session.wait_for("the client on the accessibility bus", application, 30))
        try:
            first_hour(screen)
        except (AssertionError, session.DesktopError) as failure:
            print("FAIL:", failure, file=sys.stderr)
            print(desktop.client_output(process), file=sys.stderr)
            return 1
        # Quit as the window's own close would, so that the service is free for vestrelctl.
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(TIMEOUT)
        print("first hour: all steps passed through the accessibility bus")
    return 0


if __name__ == "__main__":
    sys.exit(main())
