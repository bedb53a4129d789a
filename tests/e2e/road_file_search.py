"""Search for files: the search screen, "Soubory", a query, a file from the
list, and the player plays it."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roads  # noqa: E402
from lumovka_e2e import Session, log, main  # noqa: E402


def road():
    with Session("files") as s:
        s.first_start_login()
        s.press("push button", "Hledat")
        s.press("radio button", "Soubory")
        roads.fill(s, "Hledat", "Matrix")
        s.key("Return")
        item = s.find("push button", contains="Matrix.1999.1080p", timeout=30)
        s.screenshot("search-files")
        log("file:", item.name)
        item.press()
        roads.wait_playing(s)
        # The seek bar shows whole seconds, and a loaded machine may still be
        # in the first one: play on a little until it has passed.
        position = 0
        for _ in range(5):
            time.sleep(1.2)
            position = roads.pause(s)
            if position > 0:
                break
            s.key("space")
        assert position > 0, "the file did not advance"


main(road)
