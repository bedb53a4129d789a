"""A tour of every screen and dialog of the real application against the
sandbox, saving a picture of each into $LUMOVKA_SCREENSHOT_DIR: once on a
1920x1080 screen (the wide layout) and once on a narrow one (the compact
layout, under 800 units), for the screens that differ there.

Run through scripts/screenshots.sh, which builds what is needed, and
shrinks and collects the pictures into docs/screenshots/. A screen that
cannot be reached is reported and skipped; the tour goes on from the home
screen, and the exit status tells that something was missed.

    screenshots_tour.py [wide|compact|all] [home film player ... (only these)]
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lumovka_e2e import Session, log, wait_for  # noqa: E402

WIDE = "1920x1080"
# Below 720 pixels the interface is not scaled, so the content is this many
# units wide: the compact layout.
COMPACT = "640x1024"
PROFILE = "jana_novakova"
# The trailer's web engine refuses to start its sandbox as root (a CI
# container): there it runs without it, as the search tests do.
APP_ENV = {"QTWEBENGINE_DISABLE_SANDBOX": "1"} if os.geteuid() == 0 else {}

missed = []


def settle(s, quiet=1.2, timeout=25):
    """Waits until the sandbox has had no request for `quiet` seconds (pages,
    posters and logos are in), then for the last animation to end."""
    deadline = time.monotonic() + timeout
    count, since = -1, time.monotonic()
    while time.monotonic() < deadline:
        n = len(s.requests())
        now = time.monotonic()
        if n != count:
            count, since = n, now
        elif now - since >= quiet:
            break
        time.sleep(0.2)
    time.sleep(0.6)  # page slides and focus animations (at most 300 ms)


def shot(s, name):
    settle(s)
    s.screenshot(name)


def step(s, name, action):
    """Runs one screen's action; on failure notes it and goes back home."""
    try:
        action()
        return True
    except Exception as e:  # noqa: BLE001 - the tour goes on
        log("MISSED", name, "-", e)
        missed.append("%s (%s)" % (name, e))
        try:
            s.screenshot("missed-" + name, always=True)
            log("visible tree:", [(n.role, n.name) for n in s.nodes() if n.name][:120])
        except Exception:  # noqa: BLE001
            pass
        back_home(s)
        return False


def back_home(s):
    for attempt in range(8):
        if s.has("page tab", "Domů"):
            return
        if attempt >= 3 and s.has("push button", "Zpět"):
            poke(s, menu_key=False)
            s.press("push button", "Zpět")
        else:
            s.key("Escape")
        time.sleep(0.8)
    s.find("page tab", "Domů", timeout=10)


def escape_until(s, check, tries=5):
    """Escape until check() holds; after two that did nothing, the page's
    back button (Escape does nothing once some dialogs have closed)."""
    for attempt in range(tries):
        if attempt >= 2 and s.has("push button", "Zpět"):
            poke(s, menu_key=False)
            s.press("push button", "Zpět")
        else:
            s.key("Escape")
        try:
            wait_for("the previous screen", check, timeout=4)
            return
        except AssertionError:
            continue
    raise AssertionError("Escape did not lead back")


# ---- first start and the demo data ------------------------------------------

def first_start(s, pictures=True):
    s.sandbox_admin("/admin/trakt/device-settings", {"interval": 1, "expires_in": 120})
    s.find("push button", "Pokračovat", timeout=60)
    if pictures:
        shot(s, "welcome")
    s.press("push button", "Pokračovat")
    s.find("push button", "Rozumím")
    if pictures:
        shot(s, "welcome-notice")
    s.press("push button", "Rozumím")
    s.find("push button", "Přihlásit se přes Trakt")
    if pictures:
        shot(s, "welcome-trakt")
    s.press("push button", "Přihlásit se přes Trakt")
    codes = wait_for("a device code", lambda: s.sandbox_admin("/admin/trakt/state")["device_codes"])
    code = codes[-1]["user_code"]
    s.find(name=code)
    if pictures:
        shot(s, "welcome-trakt-code")
    s.sandbox_admin("/admin/trakt/approve", {"user_code": code, "username": PROFILE})
    s.find(name="Úspěšně přihlášeno!")
    s.press("push button", "Pokračovat")
    s.home(timeout=90)


def add_demo_data(s):
    """What run.sh gives a demo profile: the sandbox's playlist and guide,
    and a film and an episode left part-way. Only while the app is closed."""
    folder = s.profile_dir(PROFILE)
    path = os.path.join(folder, "settings.json")
    settings = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            settings = json.load(f)
    base = s.env["LUMOVKA_IPTV_BASE"]
    settings["live_tv_sources"] = [
        {"id": "demo-playlist", "name": "Sandbox IPTV", "url": base + "/playlist.m3u", "isLocal": False, "type": "m3u"},
        {"id": "demo-guide", "name": "Sandbox EPG", "url": base + "/guide.xml.gz", "isLocal": False, "type": "epg"},
    ]
    with open(path, "w", encoding="utf-8") as f:
        json.dump(settings, f, ensure_ascii=False, indent=2)
    cli = os.path.join(os.path.dirname(s.app_bin), "..", "..", "tools", "lumovka-cli")
    env = dict(s.env, QT_QPA_PLATFORM="offscreen", DBUS_SESSION_BUS_ADDRESS="disabled:")
    subprocess.run([cli, "epg", "import", "--db", os.path.join(folder, "epg.db"), "--m3u", base + "/playlist.m3u",
                    "--xmltv", base + "/guide.xml.gz"], env=env, check=True, timeout=120,
                   stdout=subprocess.DEVNULL)
    subprocess.run([cli, "demo-history"], env=s.env, check=True, timeout=120, stdout=subprocess.DEVNULL)


def start_with_demo_data(s, pictures):
    first_start(s, pictures)
    s.quit_app()
    add_demo_data(s)
    s.start_app()
    # One profile: the app may ask which one, or go straight home.
    wait_for("the profiles or the home screen",
             lambda: s.has("page tab", "Domů") or s.has("push button", "Přidat profil"), timeout=60)
    if s.has("push button", "Přidat profil"):
        if pictures:
            shot(s, "profiles")
        s.press("push button", contains="Jana")
    s.home(timeout=60)


# ---- the screens ------------------------------------------------------------

# xdotool types only what the X server's key map has: the queries are ASCII.
FILM, FILM_QUERY = "Pelíšky", "Pel"
RESUMED_FILM, RESUMED_QUERY = "Kolja", "Kolja"  # part-watched in the demo history
SERIES, SERIES_QUERY = "Temno", "Temno"
FILES_QUERY, FILE = "Matrix", "Matrix.1999.1080p"


def at_home(s):
    return s.has("page tab", "Domů")


def search_for(s, query, title):
    """Opens the search, types the query and opens the result with this title."""
    s.press("push button", "Hledat")
    field = s.find("text", "Hledat")
    s.wait_for("the focus in the search field", lambda: field.focused(), 10)
    s.type_text(query)
    s.press("push button", contains=title, timeout=30)


def open_film(s, query=FILM_QUERY, title=FILM):
    search_for(s, query, title)
    s.find("push button", "Přehrát", timeout=30)


def tour_home(s, suffix=""):
    s.home()
    shot(s, "home" + suffix)
    # The mouse wheel, down past the featured title to the rows of posters.
    width, height = (int(v) for v in s.screen.split("x"))
    s.xdotool("mousemove", str(width // 2), str(height * 2 // 3), "click", "--repeat", "6", "--delay", "80", "5")
    shot(s, "home-rows" + suffix)
    s.xdotool("click", "--repeat", "12", "--delay", "50", "4")


def tour_info(s):
    s.press("push button", "Informace")
    s.find(contains="Verze", timeout=15)
    shot(s, "info")
    escape_until(s, lambda: at_home(s))


def tour_search(s, suffix=""):
    s.press("push button", "Hledat")
    field = s.find("text", "Hledat")
    s.wait_for("the focus in the search field", lambda: field.focused(), 10)
    shot(s, "search" + suffix)
    s.type_text(FILM_QUERY)
    s.find("push button", contains=FILM, timeout=30)
    shot(s, "search-results" + suffix)
    s.press("radio button", "Soubory")
    field.click()
    s.xdotool("key", "ctrl+a", "BackSpace")
    s.type_text(FILES_QUERY)
    s.key("Return")
    s.find("push button", contains=FILE, timeout=30)
    shot(s, "search-files" + suffix)
    escape_until(s, lambda: at_home(s))


def tour_film(s, suffix=""):
    open_film(s)
    shot(s, "film" + suffix)
    s.press("push button", "Přehrát")
    dialog = s.find("dialog", "Vyberte stream", timeout=45)
    wait_for("streams in the dialog", lambda: len(s.nodes("push button", start=dialog.acc)) > 3, timeout=45)
    shot(s, "stream-dialog" + suffix)
    s.press("push button", "Vlastní filtr")
    s.find("dialog", "Vlastní filtr")
    shot(s, "stream-custom-filter" + suffix)
    escape_until(s, lambda: not s.has("dialog", "Vlastní filtr"))
    s.press("push button", "Zakázaná slova")
    time.sleep(1)
    shot(s, "stream-banned-words" + suffix)
    escape_until(s, lambda: s.has("dialog", "Vyberte stream"))
    escape_until(s, lambda: s.has("push button", "Přehrát"))
    s.press("push button", "Trakt")
    time.sleep(1)
    shot(s, "trakt-lists" + suffix)
    escape_until(s, lambda: s.has("push button", "Přehrát"))
    escape_until(s, lambda: at_home(s))


def poke(s, menu_key=True):
    """Shows the player's controls (a pointer move and the menu key)."""
    s.xdotool("mousemove", "300", "300", "mousemove", "320", "310")
    if menu_key:
        s.key("Menu")
    return True


def tour_player(s, suffix=""):
    open_film(s)
    s.press("push button", "Přehrát")
    dialog = s.find("dialog", "Vyberte stream", timeout=45)
    wait_for("streams in the dialog", lambda: len(s.nodes("push button", start=dialog.acc)) > 3, timeout=45)
    streams = [n for n in s.nodes("push button", start=dialog.acc)
               if n.name not in ("Opakovat vyhledávání", "Zakázaná slova", "Vlastní filtr", "Zavřít")]
    streams[0].press()
    # The controls show while the pointer moves; the clip may have played
    # to its end already.
    wait_for("the player", lambda: poke(s) and (s.has("push button", "Pozastavit")
                                                 or s.has("push button", "Přehrát znovu")), timeout=60)
    if s.has("push button", "Přehrát znovu"):
        # While a video plays, reading the tree is slow: pause by key
        # once the clip has started again.
        s.press("push button", "Přehrát znovu")
        time.sleep(2)
    s.key("space")
    s.find("push button", "Přehrát", timeout=10)
    s.xdotool("mousemove", "400", "300")
    shot(s, "player" + suffix)
    s.press("push button", "Audio/Titulky")
    time.sleep(1)
    shot(s, "player-tracks" + suffix)
    s.key("Escape")
    time.sleep(1)
    s.xdotool("mousemove", "420", "320")
    s.press("push button", "Kapitoly")
    time.sleep(1)
    shot(s, "player-chapters" + suffix)
    s.key("Escape")
    time.sleep(1)
    # Out of the player by its own back button.
    poke(s)
    s.press("push button", "Zpět")
    escape_until(s, lambda: at_home(s))


def tour_resume(s, suffix=""):
    open_film(s, RESUMED_QUERY, RESUMED_FILM)
    s.press("push button", "Přehrát")
    # The question comes once a file is chosen.
    wait_for("the resume question or the files", lambda: s.has("push button", "Od začátku")
             or s.has("push button", contains=".mkv"), timeout=45)
    if not s.has("push button", "Od začátku"):
        s.press("push button", contains=".mkv")
    s.find("push button", "Od začátku", timeout=45)
    shot(s, "resume-dialog" + suffix)
    escape_until(s, lambda: at_home(s))


def tour_series(s, suffix=""):
    search_for(s, SERIES_QUERY, SERIES)
    s.find("push button", "Přehrát", timeout=30)
    shot(s, "series" + suffix)
    # "Přehrát" opens the seasons and their episodes.
    s.press("push button", "Přehrát")
    s.find("push button", contains="Série 1", timeout=30)
    s.find("push button", contains="E1 ", timeout=30)
    shot(s, "series-episodes" + suffix)
    s.press("push button", "Nabídka epizody")
    time.sleep(1)
    shot(s, "episode-menu" + suffix)
    s.key("Escape")
    escape_until(s, lambda: at_home(s))


def tour_live(s, suffix=""):
    s.press("page tab", "Live TV")
    wait_for("channels", lambda: len(s.nodes("push button", contains="ČT")) > 0 or s.has(name="Žádné kanály k dispozici"),
             timeout=45)
    if not suffix:
        s.press(None, "Mřížka kanálů")
    shot(s, "livetv" + suffix)
    if suffix:
        s.press("page tab", "Domů")
        return
    s.press(None, "Programový průvodce")
    s.find("push button", "AKTUÁLNÍ ČAS", timeout=30)
    shot(s, "livetv-guide")
    s.press(None, "Mřížka kanálů")
    time.sleep(1)
    card = s.nodes("push button", contains="ČT")[0]
    card.press()
    wait_for("the live player", lambda: poke(s) and s.has("push button", "Následující"), timeout=60)
    time.sleep(2)  # a few frames of the channel
    poke(s)
    shot(s, "livetv-player")
    escape_until(s, lambda: s.has("page tab", "Live TV"))
    s.press("page tab", "Domů")


def tour_library(s, suffix=""):
    s.press("page tab", "Knihovna")
    time.sleep(1)
    shot(s, "library" + suffix)
    s.press("page tab", "Domů")


SETTINGS_PAGES = [("Aplikace", "app"), ("Přehrávač", "player"), ("Úložiště", "storage"), ("Live TV", "livetv"),
                  ("Trakt", "trakt"), ("Data", "data"), ("Titulky", "subtitles")]


def tour_settings(s, suffix=""):
    s.press("page tab", "Možnosti")
    s.find("push button", contains="Aplikace, ")
    shot(s, "settings" + suffix)
    dialogs = {"player": ("Velikost bufferu", "settings-option-dialog"),
               "subtitles": ("Barva písma", "settings-color-dialog"),
               "data": ("Vymazat cache", "settings-confirm-dialog")}
    for title, key in SETTINGS_PAGES:
        if suffix and key not in dialogs:
            continue

        def page(title=title, key=key):
            s.press("push button", contains=title + ", ")
            wait_for("the page " + title, lambda: not s.has("push button", contains="Aplikace, "), timeout=15)
            if not suffix:
                shot(s, "settings-" + key)
            if key in dialogs:
                control, picture = dialogs[key]
                s.press("push button", contains=control)
                time.sleep(1)
                shot(s, picture + suffix)
                s.key("Escape")
                time.sleep(0.8)
            escape_until(s, lambda: s.has("push button", contains="Aplikace, "))
        step(s, "settings-" + key + suffix, page)
        if not s.has("push button", contains="Aplikace, "):
            s.press("page tab", "Možnosti")
    s.press("page tab", "Domů")


def open_settings_page(s, title):
    s.press("page tab", "Možnosti")
    s.press("push button", contains=title + ", ", timeout=20)
    wait_for("the page " + title, lambda: not s.has("push button", contains="Aplikace, "), timeout=15)


def leave_settings(s):
    escape_until(s, lambda: s.has("push button", contains="Aplikace, "))
    s.press("page tab", "Domů")
    s.home()


def tour_trailer(s, suffix=""):
    open_film(s)
    s.press("push button", "Trailer")
    s.find("dialog", timeout=20)
    # The embed page comes from the sandbox; the view draws it once loaded.
    wait_for("the trailer page", lambda: s.requests("^/youtube/embed/"), timeout=30)
    settle(s, quiet=2)
    shot(s, "trailer" + suffix)
    escape_until(s, lambda: s.has("push button", "Přehrát"))
    escape_until(s, lambda: at_home(s))


def tour_debug(s, suffix=""):
    """Debug mode on, three taps on the logo: the debug menu; debug mode off again."""
    def set_debug(on):
        open_settings_page(s, "Aplikace")
        switch = s.find("check box", contains="Ladící režim")
        if switch.states().contains(s.pyatspi.STATE_CHECKED) != on:
            switch.press()
            wait_for("debug mode " + ("on" if on else "off"),
                     lambda: s.find("check box", contains="Ladící režim").states().contains(
                         s.pyatspi.STATE_CHECKED) == on, timeout=10)
        leave_settings(s)

    set_debug(True)
    try:
        # The logo sits at the top left (it is a picture, not a control).
        width, height = (int(v) for v in s.screen.split("x"))
        x, y = (width * 36 // 1280, height * 31 // 720) if not suffix else (34, 28)
        s.xdotool("mousemove", str(x), str(y), "click", "--repeat", "3", "--delay", "150", "1")
        s.find(name="Debug menu", timeout=15)
        shot(s, "debug-menu" + suffix)
        escape_until(s, lambda: at_home(s))
    finally:
        set_debug(False)


def tour_trakt_login(s, suffix=""):
    """Signs out in "Trakt" and in again by the device code (the sandbox
    approves it), picturing the question and the code dialog."""
    open_settings_page(s, "Trakt")
    s.press("push button", contains="Odhlásit z Trakt")
    s.find("dialog", "Odhlásit z Trakt")
    shot(s, "settings-trakt-signout" + suffix)
    s.press("push button", "Odhlásit")
    status = s.find("push button", contains=", Přihlásit", timeout=20)
    s.sandbox_admin("/admin/trakt/device-settings", {"interval": 1, "expires_in": 120})
    before = len(s.sandbox_admin("/admin/trakt/state")["device_codes"])
    status.press()
    codes = wait_for("a new device code", lambda: (lambda c: c if len(c) > before else None)(
        s.sandbox_admin("/admin/trakt/state")["device_codes"]))
    code = codes[-1]["user_code"]
    s.find("dialog", "Trakt Autorizace")
    s.find(name=code)
    shot(s, "settings-trakt-login" + suffix)
    s.sandbox_admin("/admin/trakt/approve", {"user_code": code, "username": PROFILE})
    s.gone("dialog", "Trakt Autorizace", timeout=30)
    s.find("push button", contains="Odhlásit z Trakt", timeout=20)
    leave_settings(s)


def tour_profiles(s):
    s.press("push button", contains="Profil ")
    s.find("push button", "Přidat profil", timeout=20)
    shot(s, "profiles")
    s.press("push button", "Přidat profil")
    time.sleep(1.5)
    shot(s, "profiles-add")
    escape_until(s, lambda: s.has("push button", "Přidat profil"))
    s.press("push button", contains="Jana")
    s.home()


WIDE_TOUR = [("home", tour_home), ("info", tour_info), ("search", tour_search), ("film", tour_film),
             ("player", tour_player), ("resume", tour_resume), ("series", tour_series), ("livetv", tour_live),
             ("library", tour_library), ("settings", tour_settings), ("trailer", tour_trailer),
             ("debug", tour_debug), ("traktlogin", tour_trakt_login), ("profiles", tour_profiles)]
COMPACT_TOUR = [("home", tour_home), ("search", tour_search), ("film", tour_film), ("player", tour_player),
                ("resume", tour_resume), ("series", tour_series), ("livetv", tour_live), ("library", tour_library),
                ("settings", tour_settings), ("traktlogin", tour_trakt_login)]


def main():
    which = sys.argv[1] if len(sys.argv) > 1 else "all"
    only = set(sys.argv[2:])  # names of tours (home, film, ...) to run alone
    if which == "all":
        # One session per process: the accessibility client stays bound to
        # the first session's bus.
        failed = 0
        for layout in ("wide", "compact"):
            failed |= subprocess.run([sys.executable, os.path.abspath(__file__), layout, *only]).returncode
        sys.exit(1 if failed else 0)
    if which in ("wide", "all"):
        with Session("shots-wide", screen=WIDE, extra_env=APP_ENV) as s:
            start_with_demo_data(s, pictures=not only or "welcome" in only)
            for name, tour in WIDE_TOUR:
                if not only or name in only:
                    step(s, name, lambda tour=tour: tour(s))
    if which in ("compact", "all"):
        with Session("shots-compact", screen=COMPACT, extra_env=APP_ENV) as s:
            start_with_demo_data(s, pictures=False)
            for name, tour in COMPACT_TOUR:
                if not only or name in only:
                    step(s, name + "-compact", lambda tour=tour: tour(s, "-compact"))
    if missed:
        log("screens missed:", *missed)
        sys.exit(1)
    log("every screen pictured")


main()
