"""Steps the end-to-end roads share: each is what a user does on one
screen, seen through the accessible tree."""
from lumovka_e2e import log, wait_for

# Length of the sandbox's film and episode clips ("lumovka-film.mkv",
# "lumovka-episode.mkv"), in seconds.
FILM_SECONDS = 30
EPISODE_SECONDS = 30


def clock(seconds):
    """A position as the resume question writes it: "00:20"."""
    return "%02d:%02d" % (seconds // 60, seconds % 60)


def first_start_with_import(s):
    """Welcome, Trakt login and the first import, whose progress must show
    on the profile set-up screen; ends on the home screen."""
    seen = {}

    def watch_import(s):
        # The set-up screen reads the import's state every 500 ms.
        s.find("label", "Připravujeme váš profil", timeout=20)
        s.screenshot("profile-setup")

        def progress():
            counts = s.nodes("label", contains="Filmy: ")
            if counts:
                seen["counts"] = counts[0].name
            return seen.get("counts") or s.has("page tab", "Domů")
        wait_for("the import's progress", progress, 60, interval=0.05)

    # The sandbox answers one of the import's last requests 3 s late, so
    # the progress stays on screen long enough to be read.
    s.sandbox_admin("/admin/delay", {"path": "^/trakt/sync/playback/movies$", "delayMs": 3000, "count": 1})
    s.first_start_login(check_import=watch_import)
    log("import progress seen:", seen.get("counts"))
    assert "counts" in seen, "the first import showed no progress"


def open_popular(s, row_name, title=None, wait_for_button="Přehrát"):
    """Presses a poster of a home row (the first one, or `title`) and waits
    for its page; returns the title."""
    s.home()
    row = s.reveal("list", row_name)
    poster = wait_for("a poster in " + row_name, lambda: next(
        (n for n in s.nodes("push button", start=row.acc) if n.name and (title is None or n.name == title)), None))
    name = poster.name
    poster.press()
    if wait_for_button:
        s.find("push button", wait_for_button, timeout=30)
    log("opened:", name)
    return name


def open_popular_film(s, title=None):
    return open_popular(s, "Populární filmy", title)


def newest_record(s, kind):
    """The watched record ("movie" or "episode") changed last: the one the
    player is making."""
    return wait_for("a watched record of a " + kind, lambda: (s.query(
        "SELECT * FROM watched_items WHERE type = ? ORDER BY updated_at DESC LIMIT 1", (kind,)) or [None])[0], 20)


def choose_stream(s, prefer=".mkv"):
    """In the stream dialog, presses the first file whose name ends with `prefer`."""
    dialog = s.find("dialog", "Vyberte stream", timeout=30)
    item = wait_for("a file in the stream list", lambda: next(
        (n for n in s.nodes("push button", start=dialog.acc) if n.name.lower().endswith(prefer)), None), 30)
    s.screenshot("stream-dialog")
    log("stream:", item.name)
    item.press()
    return item.name


def fill(s, field, text):
    """Types text into the text field with this name (a click focuses it)."""
    node = s.find("text", field)
    node.click()
    s.wait_for("the focus in " + field, lambda: node.focused(), 5)
    s.type_text(text)


def show_overlay(s):
    """Moves the pointer, which shows the player's controls for 3 s."""
    s.xdotool("mousemove", "300", "300", "mousemove", "320", "310")
    s.key("Menu")


def player_position(s, timeout=20):
    """The position (whole seconds) on the player's seek bar ("Pozice"),
    read while the controls show: when paused, loading or at the end.
    (While the video runs, Qt's bridge gives the controls as empty
    children, so a running player is judged by its picture instead.)"""
    def read():
        bars = s.nodes("slider", "Pozice")
        return bars and (bars[0].acc.queryValue().currentValue,)
    return int(wait_for("the player's seek bar", read, timeout)[0])


def wait_playing(s, timeout=60):
    """Waits until the player draws frames: the picture in the middle of
    the screen changes from one look to the next and is not flat."""
    looks = [s.grab_centre()]

    def moving():
        looks.append(s.grab_centre())
        return looks[-1] != looks[-2] and len(set(looks[-1])) > 16 and len(set(looks[-2])) > 16
    wait_for("frames drawn", moving, timeout, interval=0.3)
    log("frames drawn")


def pause(s):
    """Pauses with the space bar; returns the position then shown."""
    s.key("space")
    s.find("push button", "Přehrát", timeout=15)
    position = player_position(s)
    log("paused at", position)
    return position


def wait_saves(s, item_id, count, timeout=60):
    """Waits for `count` saves of a running position (after the first
    report, which writes 1 s) into the watched database; returns them."""
    saves = []

    def check():
        row = s.watched(item_id)
        if row and row["watched_duration"] and row["watched_duration"] > 1 and row["watched_duration"] not in saves:
            saves.append(row["watched_duration"])
        return len(saves) >= count
    wait_for("%d progress saves of %s" % (count, item_id), check, timeout, interval=0.3)
    return saves


def scrobble_kind(x):
    return x["path"].rsplit("/", 1)[1]


def check_film_scrobbles(scrobbles, tmdb, position):
    """Start before pause before stop; pause and stop at the final position;
    each about the film."""
    kinds = [scrobble_kind(x) for x in scrobbles]
    log("scrobbles:", [(scrobble_kind(x), x["body"].get("progress"), x["status"]) for x in scrobbles])
    assert "start" in kinds and "pause" in kinds and "stop" in kinds, kinds
    assert kinds.index("start") < kinds.index("pause") < kinds.index("stop"), kinds
    assert kinds.count("stop") == 1, kinds
    for x in scrobbles:
        movie = x["body"].get("movie") or {}
        ids = movie.get("ids") or {}
        assert ids.get("tmdb") == tmdb or ids.get("trakt"), x
    expected = position / FILM_SECONDS * 100
    pause = [x for x in scrobbles if scrobble_kind(x) == "pause"][-1]["body"]["progress"]
    stop = [x for x in scrobbles if scrobble_kind(x) == "stop"][0]["body"]["progress"]
    assert abs(pause - expected) < 3.5, (pause, expected)
    assert abs(stop - expected) < 0.5, (stop, expected)
    starts = [x["body"]["progress"] for x in scrobbles if scrobble_kind(x) == "start"]
    assert all(0 <= p <= pause for p in starts), (starts, pause)
