#!/usr/bin/python3
# Reads the program's window the way a screen reader does, over the AT-SPI
# bus: starts the program, finds its window in the desktop's accessibility
# registry, and prints as JSON the role, name, description and labels of
# every control, with the text of each text object and where the attribute
# run of its last character ends; then moves the mouse over the short-term
# graph and prints the readout label's name as a screen reader finds it
# afterwards.
#
# Run inside an X display and a session bus of its own:
#   xvfb-run -a dbus-run-session -- /usr/bin/python3 atspi_read_window.py PROGRAM
import json
import os
import subprocess
import sys
import time

import pyatspi


def find_app(program, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.description == program:
                # The window is there once it has its controls.
                if app.childCount > 0 and app[0].childCount > 1:
                    return app
        time.sleep(0.2)
    return None


def controls(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from controls(child)


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def main():
    program = sys.argv[1]
    # The accessibility bus and its registry up first, as on a desktop where
    # a screen reader runs: a program that comes while they are still being
    # started may find no registry to announce itself to.
    pyatspi.Registry.getDesktop(0).childCount
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    child = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = find_app(program, 30)
        if app is None:
            print(json.dumps({"error": "the program did not appear on the accessibility bus"}))
            return 1
        nodes = []
        readout = short_graph = None
        for node in controls(app):
            entry = {"role": node.getRoleName(), "name": node.name, "description": node.description,
                     "labels": labels_of(node),
                     "focusable": node.getState().contains(pyatspi.STATE_FOCUSABLE)}
            if "Text" in pyatspi.listInterfaces(node):
                text = node.queryText()
                entry["text"] = text.getText(0, text.characterCount)
                if text.characterCount > 0:
                    entry["run_end"] = text.getAttributeRun(text.characterCount - 1)[2]
            nodes.append(entry)
            if node.description == "マウス位置の記録":
                readout = node
            if node.name == "短期グラフ":
                short_graph = node
        result = {"nodes": nodes}
        if readout is not None and short_graph is not None:
            # A few pixels into the graph's left margin: a time before the
            # first day shown, so the readout names the diary's first reading.
            box = short_graph.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(box.x + 5), str(box.y + box.height // 2)], check=True)
            deadline = time.time() + 10
            while time.time() < deadline and readout.name == "マウス位置の記録":
                time.sleep(0.1)
            result["readout"] = readout.name
        print(json.dumps(result, ensure_ascii=False))
        return 0
    finally:
        child.terminate()
        child.wait(10)


if __name__ == "__main__":
    sys.exit(main())
