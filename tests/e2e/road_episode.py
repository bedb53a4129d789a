"""The road of an episode: a series from the home screen, an episode card on
its page, a file, the player to the end of the file; the episode is then
watched, the "Pokračovat ve sledování" row on the home screen offers the
next one, and playing it goes on with the next episode."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roads  # noqa: E402
from lumovka_e2e import Session, log, main, wait_for  # noqa: E402


def road():
    with Session("episode") as s:
        s.first_start_login()
        series = roads.open_popular(s, "Populární seriály")
        # "Přehrát" opens the seasons and their episodes.
        s.press("push button", "Přehrát")
        s.find(name="Série 1", timeout=30)
        card = s.find("push button", contains="E1 ", timeout=30)
        s.screenshot("series-page")
        log("episode card:", card.name)
        card.press()
        roads.choose_stream(s)
        roads.wait_playing(s)

        # To the end of the file: the arrow key jumps 10 s ahead.
        record = roads.newest_record(s, "episode")
        def at_end():
            s.key("Right")
            return s.has("push button", "Přehrát znovu")
        wait_for("the end of the file", at_end, 60, interval=1)
        # Leaving the player saves the final position: the episode is watched.
        s.key("Escape")
        s.find(name="Série 1")
        done = wait_for("the episode watched", lambda: (lambda r: r if r and r["status"] == "watched" else None)(
            s.watched(record["id"])), 20)
        log("watched:", done["id"], done["progress"])

        # Back home, the row offers the next episode of the series.
        s.key("Escape")
        s.home()
        row = s.reveal("list", "Pokračovat ve sledování", key="Up")
        next_card = s.find("push button", contains="S%dE%d" % (done["season_number"], done["episode_number"] + 1),
                           start=row.acc, timeout=30)
        assert next_card.name.startswith(series), next_card.name
        s.screenshot("up-next-row")
        next_card.press()
        roads.choose_stream(s)
        roads.wait_playing(s)
        following = wait_for("the next episode's record", lambda: (s.query(
            "SELECT * FROM watched_items WHERE type = 'episode' AND show_tmdb_id = ? AND season_number = ? "
            "AND episode_number = ?", (done["show_tmdb_id"], done["season_number"], done["episode_number"] + 1))
            or [None])[0], 20)
        log("next episode plays:", following["id"])


main(road)
