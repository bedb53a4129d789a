"""On the real application: TMDB stops answering the details of films.
The film page keeps loading, yet the window stays usable: Escape goes back
home and the tabs answer. Opened again, the page says in Czech, once the
client's time-out has passed, that the server did not answer. With TMDB
back, the same film opens."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import roads  # noqa: E402
from lumovka_e2e import Session, log, main, wait_for  # noqa: E402



# The film whose details hang. Only its own: hung requests hold the HTTP
# client's connections to the host until they time out (20 s), and the
# library's cards ask for a dozen films' details at once, which would keep
# the home rows waiting behind them well past the road's waits.
FILM, FILM_ID = "Titanic", 597


def open_film(s):
    """Presses the film's poster among the home screen's popular films (the
    page may never finish loading, so nothing on it is awaited)."""
    log("opening", roads.open_popular(s, "Populární filmy", FILM, wait_for_button=None))


def road():
    with Session("film-page-stall") as s:
        s.first_start_login()
        # The film's details hang (the sandbox closes after two minutes).
        s.sandbox_admin("/admin/fault", {"path": r"^/tmdb/3/movie/%d$" % FILM_ID, "mode": "stall",
                                         "stallMs": 120000, "count": 100})
        open_film(s)
        log("opened the film while its details hang")
        wait_for("the page to replace home", lambda: not s.has("page tab", "Domů"), 15)
        s.key("Escape")
        s.home(timeout=10)
        s.press("page tab", "Knihovna", timeout=10)
        s.press("page tab", "Domů", timeout=10)

        open_film(s)
        message = s.find("label", contains="Server neodpověděl včas", timeout=60)
        log("the page says:", message.name)
        assert message.name.startswith("Chyba: "), message.name
        s.screenshot("film-page-stalled")

        s.sandbox_admin("/admin/fault/clear", {})
        s.key("Escape")
        open_film(s)
        s.find("push button", "Přehrát", timeout=30)


main(road)
