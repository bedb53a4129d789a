"""On the real application, one profile through the network's faults in turn.

TMDB's film details answer with a cut-off body, a burst of 503s and a storm
of 429s with Retry-After; its popular list fails while home is drawn; Trakt
answers 429s, then 401 with a refresh that fails too; then the app starts
again with Trakt on a port nobody listens on, and again with TMDB on a host
that does not exist. Each time Escape leaves the failed page at once, the
screen says in Czech what went wrong, and once the fault is over the same
screen works. The two films marked watched while Trakt failed reach Trakt
exactly once after it is back, and another export sends nothing."""
import os
import socket
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import roads  # noqa: E402
from lumovka_e2e import Session, log, main, wait_for  # noqa: E402

FILM_DETAILS = r"^/tmdb/3/movie/\d+$"
TRAKT_WRITES = r"^/trakt/(sync|scrobble)/"

# (fault, TMDB's film details under it, part of the film page's message)
FILM_PAGE_FAULTS = [
    ("truncated body", {"mode": "truncate", "count": 3}, "Server ukončil spojení"),
    ("5xx burst", {"status": 503, "count": 5}, "dočasně nedostupn"),
    ("429 storm with Retry-After", {"status": 429, "retryAfter": 1, "count": 50}, "přetížen"),
]

# (fault, Trakt's faults while a film is marked watched, part of the export's message)
TRAKT_FAULTS = [
    ("429 storm with Retry-After", [{"path": TRAKT_WRITES, "status": 429, "retryAfter": 1, "count": 1000}],
     "přetížen"),
    ("401 with a failing refresh", [{"path": TRAKT_WRITES, "status": 401, "count": 1000},
                                    {"path": r"^/trakt/oauth/token$", "status": 401, "count": 1000}],
     "Přihlášení k Trakt vypršelo"),
]

longest_answer = [0.0]


def answers_keys(s):
    """Escape leaves the failed page for home at once: the window draws and
    handles keys while the fault lasts. Notes the longest wait."""
    started = time.monotonic()
    s.key("Escape")
    s.home(timeout=10)
    s.gone("label", contains="Chyba: ", timeout=10)
    longest_answer[0] = max(longest_answer[0], time.monotonic() - started)


def redraw_home(s):
    """Another tab and back: the dashboard is made anew and asks again."""
    s.press("page tab", "Knihovna")
    s.press("page tab", "Domů")
    s.home()


def open_film(s, title=None):
    """Presses a poster of "Populární filmy" (the page may fail to load, so
    nothing on it is awaited); returns its title."""
    return roads.open_popular(s, "Populární filmy", title, wait_for_button=None)


def page_message(s, contains):
    message = s.find("label", contains="Chyba: ", timeout=40)
    log("the page says:", message.name)
    assert contains in message.name, (contains, message.name)
    return message.name


def trakt_page(s):
    s.press("page tab", "Možnosti")
    s.press("push button", contains="Trakt, ")
    return s.find("push button", contains="Lokální → Trakt")


def export(s, expect_failure):
    """Presses "Lokální → Trakt" on the Trakt settings page and returns the
    message bar's text."""
    s.press("push button", contains="Lokální → Trakt")
    alert = s.find("alert", contains="Trakt", timeout=60)
    log("export says:", alert.name)
    assert alert.name.startswith("Chyba") == expect_failure, alert.name
    s.gone("alert", alert.name, timeout=20)
    return alert.name


def pending(s):
    return len(s.query("SELECT * FROM sync_queue"))


def mark_watched(s, candidates, marked):
    """Opens popular films in turn until one is not yet watched, marks it
    watched on its page and returns its title."""
    for title in candidates:
        if title in marked:
            continue
        open_film(s, title)
        s.find("push button", "Přehrát", timeout=30)
        toggle = wait_for("the watched toggle", lambda: s.nodes("push button", "Označit")
                          or s.nodes("push button", "Zhlédnuto"), 15)[0]
        if toggle.name == "Označit":
            toggle.press()
            s.find("push button", "Zhlédnuto", timeout=15)
            s.key("Escape")
            s.home()
            return title
        s.key("Escape")
        s.home()
    raise AssertionError("every popular film is watched already")


def history_received(s):
    """tmdb id -> how many times Trakt took it into the history."""
    counts = {}
    for x in s.sandbox_admin("/admin/trakt/received")["history"]:
        if x["status"] >= 300 or "/remove" in x["path"]:
            continue
        for movie in x["body"].get("movies", []):
            tmdb = (movie.get("ids") or {}).get("tmdb")
            counts[tmdb] = counts.get(tmdb, 0) + 1
    return counts


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def moved(address, netloc):
    return urllib.parse.urlunsplit(urllib.parse.urlsplit(address)._replace(netloc=netloc))


def restart(s, **addresses):
    """Ends the app and starts it again on the same data with these
    addresses (LUMOVKA_* names) in place of the sandbox's."""
    s.quit_app()
    s.extra_env = dict(addresses)
    s.start_app()
    wait_for("the profiles or the home screen",
             lambda: s.has("page tab", "Domů") or s.has("push button", "Přidat profil"), timeout=60)
    if s.has("push button", "Přidat profil"):
        s.press("push button", contains="Jana")
    s.home()


def road():
    with Session("network-faults") as s:
        s.first_start_login()
        films = [n.name for n in s.nodes("push button", start=s.reveal("list", "Populární filmy").acc) if n.name]
        log("popular films:", films)
        film = films[0]

        for name, fault, message in FILM_PAGE_FAULTS:
            log("---- film page:", name)
            s.sandbox_admin("/admin/fault", dict(fault, path=FILM_DETAILS))
            open_film(s, film)
            page_message(s, message)
            answers_keys(s)
            s.sandbox_admin("/admin/fault/clear", {})
            open_film(s, film)
            s.find("push button", "Přehrát", timeout=30)
            s.key("Escape")
            s.home()

        log("---- home rows: popular films fail")
        s.sandbox_admin("/admin/fault", {"path": r"^/tmdb/3/movie/popular$", "status": 503, "count": 1000})
        redraw_home(s)
        row = s.reveal("list", "Populární filmy")
        wait_for("an empty row", lambda: not [n for n in s.nodes("push button", start=row.acc) if n.name], 20)
        s.sandbox_admin("/admin/fault/clear", {})
        redraw_home(s)
        open_film(s, film)
        s.find("push button", "Přehrát", timeout=30)
        s.key("Escape")

        s.sandbox_admin("/admin/trakt/received/clear", {})
        marked, marked_ids = [], []
        for name, faults, message in TRAKT_FAULTS:
            log("---- Trakt:", name)
            for fault in faults:
                s.sandbox_admin("/admin/fault", fault)
            marked.append(mark_watched(s, films[1:], marked))
            marked_ids.append(roads.newest_record(s, "movie")["tmdb_id"])
            trakt_page(s)
            said = export(s, expect_failure=True)
            assert message in said, (message, said)
            s.find("push button", contains="Čeká na odeslání: ", timeout=10)
            s.sandbox_admin("/admin/fault/clear", {})
            s.key("Escape")
            s.press("page tab", "Domů")
            s.home()
        assert pending(s) >= len(marked), s.query("SELECT * FROM sync_queue")
        assert history_received(s) == {}, history_received(s)

        log("---- Trakt refuses connections")
        trakt = s.env["LUMOVKA_TRAKT_API_BASE"]
        restart(s, LUMOVKA_TRAKT_API_BASE=moved(trakt, "127.0.0.1:%d" % closed_port()))
        trakt_page(s)
        said = export(s, expect_failure=True)
        assert "Server odmítl spojení" in said, said
        s.find("push button", contains="Čeká na odeslání: ", timeout=10)

        log("---- TMDB's host is unknown (DNS)")
        tmdb = s.env["LUMOVKA_TMDB_API_BASE"]
        restart(s, LUMOVKA_TMDB_API_BASE=moved(tmdb, "tmdb.lumovka.invalid"))
        s.press("page tab", "Knihovna")
        history = s.reveal("list", "Historie filmů")
        poster = wait_for("a poster in the history", lambda: next(
            (n for n in s.nodes("push button", start=history.acc) if n.name), None))
        poster.press()
        page_message(s, "Server se nepodařilo najít")
        answers_keys(s)
        s.press("page tab", "Domů")

        log("---- all back")
        restart(s)
        open_film(s, film)
        s.find("push button", "Přehrát", timeout=30)
        s.key("Escape")
        s.home()
        queued = pending(s)
        trakt_page(s)
        export(s, expect_failure=False)
        s.find("push button", contains="Všechny změny jsou odeslané", timeout=10)
        assert pending(s) == 0, s.query("SELECT * FROM sync_queue")
        counts = history_received(s)
        log("Trakt took (tmdb id: times):", counts, "of", queued, "queued")
        assert {i: counts.get(i) for i in marked_ids} == {i: 1 for i in marked_ids}, (marked, counts)
        # Another run sends nothing again.
        export(s, expect_failure=False)
        assert history_received(s) == counts, history_received(s)
        log("longest wait for the keys' answer under a fault: %.1f s" % longest_answer[0])


main(road)
