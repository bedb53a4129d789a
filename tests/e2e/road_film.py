"""The road of one film on a first start: welcome, Trakt login and first
import, a poster on the home screen, the film page, "Přehrát", the stream
dialog, a file, the player (frames drawn, time running), two progress
saves, a pause, Escape; then the watched database holds the position, the
sandbox's Trakt holds the start, pause and stop scrobbles with their
percentages, and opening the film again offers to resume where it stopped,
which "Pokračovat" does."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roads  # noqa: E402
from lumovka_e2e import Session, log, main, wait_for  # noqa: E402


def road():
    with Session("film") as s:
        roads.first_start_with_import(s)
        film = roads.open_popular_film(s)
        s.screenshot("film-page")

        s.press("push button", "Přehrát")
        roads.choose_stream(s)
        roads.wait_playing(s)
        s.screenshot("player")
        item = roads.newest_record(s, "movie")["id"]

        # Two saves of the running position (the first report writes 1 s).
        saves = roads.wait_saves(s, item, 2)
        log("saved positions", saves)

        # Pause: the time shown has run on; then leave the player.
        paused_at = roads.pause(s)
        assert paused_at >= saves[-1] > saves[0], (saves, paused_at)
        wait_for("the pause report", lambda: any(x["path"].endswith("/pause") for x in s.scrobbles()), 15)
        s.key("Escape")
        s.find("push button", "Trailer")  # back on the film page
        record = wait_for("the final save", lambda: (lambda r: r if r and r["watched_duration"] >= saves[-1] else None)(s.watched(item)))
        log("watched record", record)
        position = record["watched_duration"]
        assert abs(position - paused_at) <= 1, (position, paused_at)
        assert record["status"] == "in_progress", record
        assert abs(record["progress"] - position / roads.FILM_SECONDS) < 0.02, record

        # Trakt heard the viewing: start(s), then one pause and one stop at
        # the position where it stopped.
        scrobbles = wait_for("the stop report", lambda: (lambda r: r if any(x["path"].endswith("/stop") for x in r) else None)(s.scrobbles()), 15)
        roads.check_film_scrobbles(scrobbles, record["tmdb_id"], position)

        # Again: the resume question names the time, "Pokračovat" starts there.
        s.press("push button", "Přehrát")
        roads.choose_stream(s)
        question = s.find("dialog", "Pokračovat v přehrávání?")
        time_text = roads.clock(position)
        s.find("label", contains=time_text, timeout=5)
        s.screenshot("resume-dialog")
        s.press("push button", "Pokračovat")
        roads.wait_playing(s)
        roads.pause(s)
        # The player goes to the saved time half a second after the file has
        # started; a pause that comes sooner still ends there.
        resumed = wait_for("the resumed position", lambda: (lambda p: p if position - 1 <= p <= position + 15 else None)(roads.player_position(s)), 15)
        log("resumed: at", resumed, "after", position)


main(road)
