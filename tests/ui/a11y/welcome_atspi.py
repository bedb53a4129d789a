"""A demo run of the real application driven as a screen reader does.

Reads the welcome screen through AT-SPI, presses "Pokračovat" through its
accessible action and sees the next page; clicks "Rozumím" where AT-SPI says
it is (as a person does) and sees the Trakt page; logs in (the code is
approved through the sandbox, as a user would on the activation page),
continues to the home screen and waits for the profile's avatar. The app runs
under strace: every network connection it opened must go to this machine
(the sandbox), never to an outside host. Runs inside a private D-Bus session
on a private X server."""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

import pyatspi

APP = sys.argv[1]
TIMEOUT = 30


def log(*args):
    print("[a11y]", *args, flush=True)


def visible_nodes(node, depth=0, out=None):
    """Every visible accessible below `node` as (node, role name, name)."""
    if out is None:
        out = []
    try:
        states = node.getState()
        if depth > 0 and not states.contains(pyatspi.STATE_VISIBLE):
            return out
        out.append((node, node.getRoleName(), node.name or ""))
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                visible_nodes(child, depth + 1, out)
    except Exception:  # nodes may disappear while we walk
        pass
    return out


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def wait_for(what, check):
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.2)
    raise SystemExit("timed out waiting for " + what)


def find_named_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == "lumovka":
            return app
    return None


def button(app, name):
    for node, role, label in visible_nodes(app):
        if role == "push button" and label == name:
            return node
    return None


def has_text(app, text):
    return any(label == text for _, _, label in visible_nodes(app))


def sandbox(path, body=None):
    base = os.environ["LUMOVKA_SANDBOX_BASE"]
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base + path, data=data, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        return json.loads(reply.read() or b"null")


def outside_connections(trace):
    """Internet connections of the traced process to other hosts, and how
    many internet connections it opened in all."""
    outside = []
    total = 0
    with open(trace, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if "connect(" not in line or "AF_INET" not in line:
                continue
            total += 1
            address = re.search(r'inet_addr\("([^"]+)"\)|inet_pton\(AF_INET6, "([^"]+)"', line)
            host = address and (address.group(1) or address.group(2))
            # A name lookup (port 53) means a named host, even through a
            # local resolver: the sandbox is only ever reached by address.
            if host not in ("127.0.0.1", "::1", "::ffff:127.0.0.1") or "htons(53)" in line:
                outside.append(line.strip())
    return outside, total


def main():
    sandbox("/admin/trakt/device-settings", {"interval": 1, "expires_in": 120})
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    trace = os.path.join(tempfile.mkdtemp(), "connect.trace")
    app_proc = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=connect", "-o", trace, APP], env=env)
    app_pid = None
    try:
        app = wait_for("the application on the accessibility bus", lambda: find_app(app_proc.pid) or find_named_app())
        app_pid = app.get_process_id()
        log("application:", app.name, "pid", app_pid)

        # Page 1: the tree names the title, the text and the button.
        go_on = wait_for('the "Pokračovat" button', lambda: button(app, "Pokračovat"))
        tree = [(role, label) for _, role, label in visible_nodes(app) if label]
        log("welcome tree:", tree)
        assert has_text(app, "Lumovka"), "no title in the tree"
        assert has_text(app, "Moderní multiplatformní přehrávač pro filmy a seriály z webových úložišť."), \
            "no description in the tree"
        assert button(app, "Rozumím") is None, "the second page's button shows too early"

        # Press it through the accessible action.
        action = go_on.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        log("actions of Pokračovat:", names)
        assert "Press" in names, names
        action.doAction(names.index("Press"))
        understood = wait_for('the "Rozumím" button', lambda: button(app, "Rozumím"))
        assert has_text(app, "Než začnete"), "the second page's title is missing"
        assert button(app, "Pokračovat") is None, "the first page's button is still shown"
        log("second page reached through the press action")

        # Click the next button where AT-SPI places it.
        time.sleep(0.4)  # the page slide (250 ms)
        x, y, w, h = understood.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
        login = wait_for('the "Přihlásit se přes Trakt" button', lambda: button(app, "Přihlásit se přes Trakt"))
        log("Trakt page reached by a click")

        # The login, approved on the sandbox's side.
        login.queryAction().doAction(0)
        codes = wait_for("a device code", lambda: sandbox("/admin/trakt/state")["device_codes"])
        wait_for("the code on the page", lambda: has_text(app, codes[-1]["user_code"]))
        sandbox("/admin/trakt/approve", {"user_code": codes[-1]["user_code"]})
        done = wait_for('"Pokračovat" after the login', lambda: has_text(app, "Úspěšně přihlášeno!") and button(app, "Pokračovat"))
        done.queryAction().doAction(0)
        wait_for("the home screen", lambda: any(role == "page tab" and label == "Domů"
                                                 for _, role, label in visible_nodes(app)))
        log("home screen reached")
        time.sleep(2)  # the avatar and the first rows load
    finally:
        if app_pid:
            try:
                os.kill(app_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        else:
            app_proc.terminate()
        try:
            app_proc.wait(5)
        except subprocess.TimeoutExpired:
            app_proc.kill()
        bus.terminate()
    outside, total = outside_connections(trace)
    if outside:
        raise SystemExit("connections to outside hosts:\n" + "\n".join(outside))
    if total == 0:
        raise SystemExit("no internet connection was traced")
    log(f"all {total} internet connections went to this machine")
    log("ok")


main()
