"""Drives the real `lumovka` binary the way a user (or a screen reader) does.

A `Session` starts, each private to it: the sandbox services, an X server
(Xvfb, any screen size), a D-Bus session with an unlocked keyring and the
accessibility bus, and the application with a fresh home and XDG folders,
pointed at the sandbox through its usual LUMOVKA_* addresses. The test then
sees the application only through AT-SPI (find a control by role and name,
press it through its accessible action, read texts) and sends keys and
clicks through xdotool. See README.md next to this file.
"""
import contextlib
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

DEFAULT_TIMEOUT = float(os.environ.get("LUMOVKA_E2E_TIMEOUT", "30"))


def log(*args):
    print("[e2e %6.1f]" % (time.monotonic() - _T0), *args, flush=True)


_T0 = time.monotonic()


class Timeout(AssertionError):
    pass


class AppExited(RuntimeError):
    pass


def wait_for(what, check, timeout=DEFAULT_TIMEOUT, interval=0.1):
    """Calls check() until it gives a true value and returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = check()
        except AppExited:
            raise
        except Exception:  # a node went away while we looked at it
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Node:
    """One accessible object: role, name, and what AT-SPI lets a user do."""

    def __init__(self, session, acc, role, name):
        self.session = session
        self.acc = acc
        self.role = role
        self.name = name

    def __repr__(self):
        return "<%s %r>" % (self.role, self.name)

    def states(self):
        return self.acc.getState()

    def focused(self):
        return self.states().contains(self.session.pyatspi.STATE_FOCUSED)

    def extents(self):
        return self.acc.queryComponent().getExtents(self.session.pyatspi.DESKTOP_COORDS)

    def actions(self):
        action = self.acc.queryAction()
        return [action.getName(i) for i in range(action.nActions)]

    def press(self):
        """Activates the control through its accessible "Press" action."""
        action = self.acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise AssertionError("%r has no Press action (only %s)" % (self, names))
        log("press", self)
        action.doAction(names.index("Press"))

    def click(self):
        """A left click at the middle of the control, as a person does."""
        x, y, w, h = self.extents()
        log("click", self)
        self.session.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")

    def children(self):
        return self.session.visible_nodes(self.acc)[1:]

    def text(self):
        """The control's name, or the text of a text object."""
        return self.name


class Session:
    """A private sandbox + X server + D-Bus/AT-SPI + lumovka.

    with Session("film") as s:
        s.find("push button", "Pokračovat").press()

    screen: "WxH" of the X server (e.g. "800x600" for the compact layout).
    webshare: (user, password) put in the preference store before the first
    start (as run.sh does for the demo), or None.
    start_app: False to start only the environment (call start_app() later).
    """

    def __init__(self, name="e2e", screen="1280x800", webshare=("tester", "heslo123"), start_app=True,
                 app=None, sandbox_bin=None, extra_env=None, wrapper=None):
        self.name = name
        self.screen = screen
        self.webshare = webshare
        self.want_app = start_app
        self.app_bin = app or os.environ.get("LUMOVKA_APP") or _guess_build("src/app/lumovka")
        self.sandbox_bin = sandbox_bin or os.environ.get("LUMOVKA_SANDBOX_BIN") or _guess_build("sandbox/lumovka-sandbox")
        self.extra_env = dict(extra_env or {})
        self.wrapper = list(wrapper or [])  # e.g. ["strace", "-f", ...]: runs the app under it
        self.procs = []
        self.app_proc = None
        self.app = None
        self.env = None
        self.pyatspi = None
        self.shots = 0

    # ---- set-up and tear-down -------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close(failed=True)
            raise
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None:
            log("failed:", value)
            with contextlib.suppress(Exception):
                self.screenshot("failure", always=True)
            with contextlib.suppress(Exception):
                log("visible tree at the failure:", [(n.role, n.name) for n in self.nodes() if n.name][:200])
        self.close(failed=kind is not None)
        return False

    def _start(self):
        self.root = tempfile.mkdtemp(prefix="lumovka-e2e-%s." % self.name)
        r = self.root
        for d in ("home/Documents", "config", "data", "cache", "run", "tmp", "state"):
            os.makedirs(os.path.join(r, d), exist_ok=True)
        os.chmod(os.path.join(r, "run"), 0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("LUMOVKA_", "XDG_", "DBUS_", "QT_", "AT_SPI")) or k in ("LUMOVKA_SCREENSHOT_DIR",)}
        env.update(HOME=r + "/home", XDG_CONFIG_HOME=r + "/config", XDG_DATA_HOME=r + "/data",
                   XDG_CACHE_HOME=r + "/cache", XDG_RUNTIME_DIR=r + "/run", XDG_STATE_HOME=r + "/state",
                   TMPDIR=r + "/tmp", LANG=os.environ.get("LANG", "C.UTF-8"))
        env.pop("APPDATA", None)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.env = env
        self._start_sandbox()
        self._start_x()
        self._start_dbus()
        if self.webshare:
            self.set_preferences({"webshare_user": {"type": "string", "value": self.webshare[0]},
                                  "webshare_pass": {"type": "string", "value": self.webshare[1]}})
        if self.want_app:
            self.start_app()

    def _spawn(self, args, **kw):
        kw.setdefault("env", self.env)
        kw.setdefault("start_new_session", True)
        p = subprocess.Popen(args, **kw)
        self.procs.append(p)
        return p

    def _start_sandbox(self):
        info = os.path.join(self.root, "sandbox.env")
        media = os.path.join(os.environ.get("LUMOVKA_BUILD_DIR") or self.root, "sandbox-media")
        self.sandbox_log = os.path.join(self.root, "sandbox.log")
        with open(self.sandbox_log, "w") as out:
            p = self._spawn([self.sandbox_bin, "--env-file", info, "--media-dir", media], stdout=out, stderr=out)
        # The first start makes the media clips with ffmpeg.
        wait_for("the sandbox", lambda: os.path.exists(info) and os.path.getsize(info) > 0 or p.poll() is not None,
                 timeout=120)
        if p.poll() is not None:
            raise RuntimeError("the sandbox died:\n" + open(self.sandbox_log).read())
        with open(info) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                if key:
                    self.env[key] = value.strip("'").replace("'\\''", "'")
        self.sandbox_base = self.env["LUMOVKA_SANDBOX_BASE"]
        log("sandbox at", self.sandbox_base)

    def _start_x(self, attempts=3):
        """An X server on the first free display, used once a client can
        connect to it. -noreset: by default Xvfb resets itself whenever its
        last client leaves (the accessibility bus launcher, the check here),
        and a client connecting during the reset is refused: the app then
        died with "could not connect to display"."""
        for attempt in range(1, attempts + 1):
            xlog = os.path.join(self.root, "xvfb-%d.log" % attempt)
            read, write = os.pipe()
            with open(xlog, "w") as out:
                server = self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen + "x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stderr=out)
            os.close(write)
            with os.fdopen(read) as f:
                number = f.readline().strip()
            display = ":" + number
            if number and self._x_answers(display, server):
                self.display = display
                self.env["DISPLAY"] = display
                return
            with open(xlog, errors="replace") as f:
                log("X server %s unusable (attempt %d):" % (display, attempt), f.read()[-600:])
            with contextlib.suppress(ProcessLookupError):
                os.killpg(server.pid, signal.SIGKILL)
            server.wait()
        raise RuntimeError("no usable X server after %d attempts" % attempts)

    def _x_answers(self, display, server, timeout=20):
        env = dict(self.env, DISPLAY=display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and server.poll() is None:
            if subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=20).returncode == 0:
                return True
            time.sleep(0.2)
        return False

    def _start_dbus(self):
        p = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True)
        address = p.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # An unlocked keyring, so storing the Trakt tokens never waits for a
        # password prompt; it leaves when the bus goes.
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="\n", text=True,
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stderr=subprocess.DEVNULL)
        # pyatspi finds the accessibility bus through the session bus and the
        # X server of this process's environment.
        for key in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        import pyatspi  # noqa: E402 (needs the bus above)
        from gi.repository import Atspi
        # A busy UI thread (a video playing on a software renderer) answers
        # late; the default 0.8 s would drop nodes from the tree silently.
        Atspi.set_timeout(10000, 20000)
        self.pyatspi = pyatspi

    def start_app(self):
        """Starts lumovka and waits until it is on the accessibility bus."""
        env = dict(self.env, QT_QPA_PLATFORM="xcb", QSG_RHI_BACKEND="opengl",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        env.update(self.extra_env)
        self.app_log = os.path.join(self.root, "app.out")
        self.app = None
        with open(self.app_log, "a") as out:
            self.app_proc = self._spawn(self.wrapper + [self.app_bin], env=env, stdout=out, stderr=subprocess.STDOUT)
        def on_bus():
            if self.app_proc.poll() is not None:
                raise AppExited("lumovka exited with status %s before it showed" % self.app_proc.returncode)
            return self._find_app()
        self.app = wait_for("the application on the accessibility bus", on_bus)
        log("application started, pid", self.app_proc.pid)
        return self.app

    def quit_app(self):
        """Ends the application as closing its window does (SIGTERM) and waits."""
        if self.app_proc and self.app_proc.poll() is None:
            pid = self.app_proc.pid
            with contextlib.suppress(Exception):
                pid = self.app.get_process_id() if self.wrapper and self.app else pid
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
            try:
                self.app_proc.wait(15)
            except subprocess.TimeoutExpired:
                self.app_proc.kill()
                self.app_proc.wait()
        self.app = None

    def close(self, failed=False):
        self.quit_app()
        for p in reversed(self.procs):
            if p.poll() is None:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(p.pid, signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    with contextlib.suppress(ProcessLookupError):
                        os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
        self.procs = []
        if failed:
            for path in (getattr(self, "app_log", None), self.app_log_file()):
                if path and os.path.exists(path):
                    with open(path, errors="replace") as f:
                        lines = f.readlines()
                    log("last lines of", path)
                    sys.stdout.write("".join(lines[-80:]))
        root = getattr(self, "root", None)
        if root and not os.environ.get("LUMOVKA_KEEP_TEST_ROOT"):
            shutil.rmtree(root, ignore_errors=True)
        elif root:
            log("kept", root)

    # ---- files of the application ----------------------------------------

    def app_log_file(self):
        return os.path.join(self.env["XDG_STATE_HOME"], "lumovka", "logs", "lumovka.log") if self.env else None

    def set_preferences(self, entries):
        """Writes entries into the preference store (only while the app is not running)."""
        path = os.path.join(self.env["XDG_CONFIG_HOME"], "lumovka", "preferences.json")
        root = {"version": 1, "entries": {}}
        if os.path.exists(path):
            with open(path) as f:
                root = json.load(f)
        root.setdefault("entries", {}).update(entries)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            json.dump(root, f)

    def profile_dir(self, name="jana_novakova"):
        return os.path.join(self.env["XDG_DATA_HOME"], "lumovka", name)

    def query(self, sql, args=(), db="watched.db", profile="jana_novakova"):
        """Rows (as dicts) of a read-only query on a profile's database."""
        path = os.path.join(self.profile_dir(profile), db)
        if not os.path.exists(path):
            return []
        con = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
        try:
            con.row_factory = sqlite3.Row
            return [dict(r) for r in con.execute(sql, args)]
        finally:
            con.close()

    def watched(self, item_id):
        rows = self.query("SELECT * FROM watched_items WHERE id = ?", (item_id,))
        return rows[0] if rows else None

    # ---- the sandbox ------------------------------------------------------

    def sandbox_admin(self, path, body=None, method=None):
        """Calls the sandbox's admin interface: GET without a body, POST with one."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.sandbox_base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.loads(reply.read() or b"null")

    def requests(self, path_regex=""):
        """Requests the sandbox received (not the admin ones), oldest first."""
        return self.sandbox_admin("/admin/requests?path=" + urllib.request.quote(path_regex))

    def scrobbles(self):
        """Scrobble bodies the sandbox's Trakt received: [{path, status, body, ...}]."""
        return self.sandbox_admin("/admin/trakt/received")["scrobble"]

    # ---- the accessible tree ----------------------------------------------

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is None:
                    continue
                # Under a wrapper the app is the wrapper's child: its name tells it.
                if app.get_process_id() == self.app_proc.pid or (self.wrapper and app.name == "lumovka"):
                    return app
            except Exception:
                continue
        return None

    def visible_nodes(self, start=None):
        """Every visible accessible under start (the application), depth first."""
        out = []
        visible = self.pyatspi.STATE_VISIBLE

        def walk(acc, depth):
            try:
                if depth > 0 and not acc.getState().contains(visible):
                    return
                out.append(Node(self, acc, acc.getRoleName(), acc.name or ""))
                for i in range(acc.childCount):
                    child = acc.getChildAtIndex(i)
                    if child is not None:
                        walk(child, depth + 1)
            except Exception:  # nodes may go away while we walk
                pass

        walk(start or self.app, 0)
        return out

    def nodes(self, role=None, name=None, contains=None, start=None):
        """Visible nodes with this role (AT-SPI role name, e.g. "push button")
        and exact name (or a name containing `contains`)."""
        result = []
        for n in self.visible_nodes(start):
            if role is not None and n.role != role:
                continue
            if name is not None and n.name != name:
                continue
            if contains is not None and contains not in n.name:
                continue
            result.append(n)
        return result

    def find(self, role=None, name=None, contains=None, timeout=DEFAULT_TIMEOUT, start=None):
        """Waits for a visible node with this role and name and returns it."""
        what = "%s %r" % (role or "any", name if name is not None else "*" + (contains or "") + "*")
        return wait_for(what, lambda: (self.nodes(role, name, contains, start) or [None])[0], timeout)

    def has(self, role=None, name=None, contains=None):
        return bool(self.nodes(role, name, contains))

    def gone(self, role=None, name=None, contains=None, timeout=DEFAULT_TIMEOUT):
        wait_for("%s %r to go" % (role, name or contains), lambda: not self.has(role, name, contains), timeout)

    def texts(self):
        """Names of every visible node (static texts, buttons, ...)."""
        return [n.name for n in self.visible_nodes() if n.name]

    def focused(self):
        """The innermost node that has the keyboard focus, or None."""
        found = None
        for n in self.visible_nodes():
            try:
                if n.role not in ("application", "frame", "layered pane") and n.focused():
                    found = n
            except Exception:
                continue
        return found

    def reveal(self, role=None, name=None, contains=None, key="Down", steps=12, timeout=DEFAULT_TIMEOUT):
        """Presses `key` (moving the focus, which scrolls the page) until a
        node with this role and name exists; returns it. Lazily built views
        make their rows only when they come near the screen."""
        deadline = time.monotonic() + timeout
        for _ in range(steps):
            try:
                return self.find(role, name, contains, timeout=1.5)
            except Timeout:
                if time.monotonic() > deadline:
                    break
                self.key(key)
        return self.find(role, name, contains, timeout=2)

    def press(self, role, name=None, contains=None, timeout=DEFAULT_TIMEOUT):
        node = self.find(role, name, contains, timeout)
        node.press()
        return node

    def wait_for(self, what, check, timeout=DEFAULT_TIMEOUT):
        return wait_for(what, check, timeout)

    # ---- keys, text and pictures --------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20)

    def key(self, *keys):
        """Key presses by X key name: "Return", "Escape", "Down", "ctrl+f"."""
        log("key", *keys)
        self.xdotool("key", "--delay", "60", *keys)

    def type_text(self, text):
        log("type", repr(text))
        self.xdotool("type", "--delay", "30", text)

    def screenshot(self, name, always=False):
        """Saves the screen as <name>.png in $LUMOVKA_SCREENSHOT_DIR (when set);
        returns the path or None."""
        folder = os.environ.get("LUMOVKA_SCREENSHOT_DIR")
        if not folder and always:
            folder = self.root
        if not folder or not self.env:
            return None
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], env=self.env, check=True,
                       timeout=30, stderr=subprocess.DEVNULL)
        log("screenshot", path)
        return path

    def grab(self, x, y, w, h):
        """The screen's pixels in a rectangle, as a tuple of (r, g, b)."""
        raw = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                              "-depth", "8", "rgb:-"], env=self.env, check=True, timeout=30,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return tuple(raw[i:i + 3] for i in range(0, len(raw) - 2, 3))

    def grab_centre(self, size=160):
        """The pixels of a square in the middle of the screen."""
        w, h = (int(v) for v in self.screen.split("x"))
        return self.grab(w // 2 - size // 2, h // 2 - size // 2, size, size)

    # ---- roads every test shares -------------------------------------------

    def first_start_login(self, user="jana_novakova", check_import=None):
        """First start: the welcome pages, the Trakt device login (approved
        on the sandbox's side as a user does on the activation page) and the
        first import; ends on the home screen. check_import(session) is
        called while the import's progress shows."""
        self.sandbox_admin("/admin/trakt/device-settings", {"interval": 1, "expires_in": 120})
        self.press("push button", "Pokračovat")
        self.press("push button", "Rozumím")
        self.press("push button", "Přihlásit se přes Trakt")
        codes = wait_for("a device code", lambda: self.sandbox_admin("/admin/trakt/state")["device_codes"])
        code = codes[-1]["user_code"]
        self.find(name=code)
        self.screenshot("welcome-trakt-code")
        self.sandbox_admin("/admin/trakt/approve", {"user_code": code, "username": user})
        self.find(name="Úspěšně přihlášeno!")
        self.press("push button", "Pokračovat")
        if check_import:
            check_import(self)
        self.home()

    def home(self, timeout=60):
        """Waits for the home screen ("Domů" tab) and returns that tab."""
        return self.find("page tab", "Domů", timeout=timeout)


def _guess_build(rel):
    here = os.path.dirname(os.path.abspath(__file__))
    for build in (os.environ.get("LUMOVKA_BUILD_DIR"), os.path.join(here, "..", "..", "build")):
        if build and os.path.exists(os.path.join(build, rel)):
            return os.path.join(build, rel)
    raise RuntimeError("cannot find %s: set LUMOVKA_BUILD_DIR" % rel)


def main(road):
    """Runs road(session-factory) as a test program: exit status 0 on success."""
    started = time.monotonic()
    try:
        road()
    except Exception:
        import traceback
        traceback.print_exc()
        log("FAILED after %.1f s" % (time.monotonic() - started))
        sys.exit(1)
    log("ok in %.1f s" % (time.monotonic() - started))
