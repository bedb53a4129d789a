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
        # The seek bar shows whole seconds: let the first one pass.
        time.sleep(1.2)
        assert roads.pause(s) > 0


main(road)
