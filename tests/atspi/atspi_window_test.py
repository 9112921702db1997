#!/usr/bin/python3
"""Reads Dotlink's window the way a screen reader does, over AT-SPI.

Run by run_atspi_test.sh inside Xvfb and a private session bus, with the real
`dotlink --simulate` on the sample display already started.
"""
import sys
import time

import pyatspi

TIMEOUT_S = 60


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def walk(node, depth=0):
    yield node
    if depth > 12:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_table(app):
    for node in walk(app):
        if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE):
            return node
    return None


def rows_of(table):
    iface = table.queryTable()
    rows = []
    for r in range(iface.nRows):
        cells = []
        for c in range(iface.nColumns):
            cell = iface.getAccessibleAt(r, c)
            cells.append(cell.name if cell is not None else "")
        rows.append(cells)
    return rows


def focused(app):
    """The innermost focused object: a cell of the list, not the list."""
    found = None
    for node in walk(app):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            found = node
    return found


def main():
    deadline = time.time() + TIMEOUT_S
    app = table = None
    rows = []
    while time.time() < deadline:
        app = app or find_app("dotlink")
        table = find_table(app) if app is not None else None
        rows = rows_of(table) if table is not None else []
        if any("U Disk" in " ".join(row) for row in rows):
            break
        time.sleep(0.2)
    else:
        print("FAIL: no top-level listing; app=%r table=%r rows=%r" % (app, table, rows))
        return 1
    print("rows:", rows)
    # The first cell speaks the whole row, so a screen reader that reads only
    # the focused cell still says the name.
    expected = [["directory U Disk", "U Disk"], ["directory SD Card", "SD Card"]]
    if [row[:2] for row in rows] != expected:
        print("FAIL: rows %r, expected %r" % (rows, expected))
        return 1
    # The focus lands on the first row once the listing is shown.
    node = None
    while time.time() < deadline:
        node = focused(app)
        if node is not None and "U Disk" in (node.name or ""):
            break
        time.sleep(0.2)
    else:
        print("FAIL: focused object %r named %r does not carry 'U Disk'"
              % (node, node.name if node else None))
        return 1
    print("focused:", node.getRoleName(), repr(node.name))
    # Which row holds the focused cell: compare with the cells of every row.
    iface = table.queryTable()
    index = None
    for r in range(iface.nRows):
        for c in range(iface.nColumns):
            cell = iface.getAccessibleAt(r, c)
            if cell is not None and cell.getIndexInParent() == node.getIndexInParent():
                index = (r, c)
    if index is None or index[0] != 0:
        print("FAIL: the focused cell is at %r, not in row 0" % (index,))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
