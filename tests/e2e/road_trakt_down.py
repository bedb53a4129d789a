"""The film road while the sandbox's Trakt is down for the whole viewing:
the changes wait in the profile's queue (the Trakt settings page counts
them); once Trakt is back, the queue's next run (the export on the Trakt
page) delivers each of them exactly once, with the position where the
viewing stopped."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roads  # noqa: E402
from lumovka_e2e import Session, log, main, wait_for  # noqa: E402


def road():
    with Session("trakt-down") as s:
        s.first_start_login()
        roads.open_popular_film(s)
        s.sandbox_admin("/admin/trakt/received/clear", {})

        # Trakt answers nothing but 503 from the first play on.
        s.sandbox_admin("/admin/fault", {"path": "^/trakt/", "status": 503, "count": 1000000})
        s.press("push button", "Přehrát")
        roads.choose_stream(s)
        roads.wait_playing(s)
        item = roads.newest_record(s, "movie")["id"]
        roads.wait_saves(s, item, 2)
        s.key("space")
        s.find("push button", "Přehrát", timeout=10)
        s.key("Escape")
        s.find("push button", "Přehrát")
        record = s.watched(item)
        position = record["watched_duration"]
        queue = wait_for("the queued changes", lambda: s.query(
            "SELECT * FROM sync_queue WHERE watched_item_id = ?", (item,)), 15)
        log("queued while Trakt was down:", [(q["operation"], json.loads(q["payload"]).get("progress")) for q in queue])
        assert s.scrobbles() == [], "Trakt was down, yet it received scrobbles"

        # The Trakt page tells how many changes wait.
        s.key("Escape")
        s.press("page tab", "Možnosti")
        s.press("push button", contains="Trakt, ")
        waiting = s.find("push button", contains="Čeká na odeslání: ")
        log(waiting.name)
        s.screenshot("settings-trakt-pending")

        # Trakt is back; the next run of the queue sends every change once.
        s.sandbox_admin("/admin/fault/clear", {})
        s.press("push button", contains="Lokální → Trakt")
        s.find("alert", contains="Odesláno na Trakt", timeout=60)
        s.find("push button", contains="Všechny změny jsou odeslané", timeout=10)
        assert s.query("SELECT * FROM sync_queue") == []
        received = s.scrobbles()
        log("received after the outage:", [(roads.scrobble_kind(x), x["body"].get("progress")) for x in received])
        assert len(received) == len(queue), (received, queue)
        expected = position / roads.FILM_SECONDS * 100
        for x in received:
            assert abs(x["body"]["progress"] - expected) < 0.5, (x, expected)
            assert x["status"] < 300, x
        assert s.watched(item)["synced_to_trakt"] == 1

        # Nothing goes twice: another run finds the queue empty.
        s.gone("alert", contains="Odesláno na Trakt", timeout=15)
        s.press("push button", contains="Lokální → Trakt")
        s.find("alert", contains="Odesláno na Trakt", timeout=60)
        assert len(s.scrobbles()) == len(received), s.scrobbles()


main(road)
