"""The welcome screen as a screen reader sees it, on the real application.

Reads the welcome screen through AT-SPI, presses "Pokračovat" through its
accessible action and sees the next page; clicks "Rozumím" where AT-SPI says
it is (as a person does) and sees the Trakt page; logs in (the code is
approved through the sandbox, as a user would on the activation page),
continues to the home screen and waits for the profile's button. The app runs
under strace: every network connection it opened must go to this machine
(the sandbox), never to an outside host. The session (sandbox, X server,
D-Bus with the accessibility bus) comes from the end-to-end harness."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from lumovka_e2e import Session, log, main, wait_for  # noqa: E402


def outside_connections(trace):
    """Internet connections of the traced process to other hosts, and how
    many internet connections it opened in all."""
    outside = []
    total = 0
    with open(trace, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if "connect(" not in line or "AF_INET" not in line:
                continue
            total += 1
            address = re.search(r'inet_addr\("([^"]+)"\)|inet_pton\(AF_INET6, "([^"]+)"', line)
            host = address and (address.group(1) or address.group(2))
            # A name lookup (port 53) means a named host, even through a
            # local resolver: the sandbox is only ever reached by address.
            if host not in ("127.0.0.1", "::1", "::ffff:127.0.0.1") or "htons(53)" in line:
                outside.append(line.strip())
    return outside, total


def road():
    with Session("welcome", start_app=False) as s:
        trace = os.path.join(s.root, "connect.trace")
        s.wrapper = ["strace", "-f", "-qq", "-e", "trace=connect", "-o", trace]
        s.sandbox_admin("/admin/trakt/device-settings", {"interval": 1, "expires_in": 120})
        s.start_app()

        # Page 1: the tree names the title, the text and the button.
        go_on = s.find("push button", "Pokračovat")
        log("welcome tree:", [(n.role, n.name) for n in s.visible_nodes() if n.name])
        assert s.has(name="Lumovka"), "no title in the tree"
        assert s.has(name="Moderní multiplatformní přehrávač pro filmy a seriály z webových úložišť."), \
            "no description in the tree"
        assert not s.has("push button", "Rozumím"), "the second page's button shows too early"

        # Press it through the accessible action.
        go_on.press()
        understood = s.find("push button", "Rozumím")
        assert s.has(name="Než začnete"), "the second page's title is missing"
        assert not s.has("push button", "Pokračovat"), "the first page's button is still shown"
        log("second page reached through the press action")

        # Click the next button where AT-SPI places it, once the page's
        # slide has put it in place.
        def settled():
            before = tuple(understood.extents())
            time.sleep(0.1)
            return before == tuple(understood.extents())
        wait_for("the page slide to end", settled)
        understood.click()
        login = s.find("push button", "Přihlásit se přes Trakt")
        log("Trakt page reached by a click")

        # The login, approved on the sandbox's side.
        login.press()
        codes = wait_for("a device code", lambda: s.sandbox_admin("/admin/trakt/state")["device_codes"])
        s.find(name=codes[-1]["user_code"])
        s.sandbox_admin("/admin/trakt/approve", {"user_code": codes[-1]["user_code"]})
        s.find(name="Úspěšně přihlášeno!")
        s.press("push button", "Pokračovat")
        s.home()
        s.find("push button", "Profil Jana Nováková")
        log("home screen reached")
        s.quit_app()

        outside, total = outside_connections(trace)
        if outside:
            raise AssertionError("connections to outside hosts:\n" + "\n".join(outside))
        if total == 0:
            raise AssertionError("no internet connection was traced")
        log(f"all {total} internet connections went to this machine")


main(road)
