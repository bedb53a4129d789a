"""The live road: a playlist and a guide added in the settings, the guide
imported, a channel from the "Live TV" tab, the player in live mode with the
channel and the programme on air in its overlay, and zapping up and down
with the arrow keys."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roads  # noqa: E402
from lumovka_e2e import Session, log, main, wait_for  # noqa: E402


def add_source(s, name, url, kind):
    s.press("push button", "Přidat zdroj")
    s.find("dialog", "Přidat zdroj")
    roads.fill(s, "Název", name)
    roads.fill(s, "URL nebo cesta", url)
    s.press("radio button", kind)
    s.press("push button", "Přidat")
    s.find("label", url)


CHANNELS = ("ČT1", "ČT2", "ČT24", "Nova", "Prima", "ČT sport")


def channel_on_screen(s):
    """The live overlay's channel name and programme line."""
    def read():
        roads.show_overlay(s)
        names = [n.name for n in s.nodes("label")]
        channel = [n for n in names if n in CHANNELS]
        line = [n for n in names if n.startswith("Právě běží: ")]
        return channel and line and (channel[0], line[0])
    return wait_for("the live overlay", read, 20)


def road():
    with Session("live") as s:
        s.first_start_login()
        iptv = s.env["LUMOVKA_IPTV_BASE"]
        s.press("page tab", "Možnosti")
        s.press("push button", contains="Live TV")
        add_source(s, "Sandbox", iptv + "/playlist.m3u", "M3U Playlist")
        add_source(s, "Program", iptv + "/guide.xml.gz", "EPG (XMLTV)")
        s.screenshot("settings-live-tv")
        s.press("push button", "Aktualizovat EPG")
        s.find("alert", "EPG aktualizováno", timeout=60)
        s.key("Escape")

        s.press("page tab", "Live TV")
        card = s.find("push button", contains="ČT1, ", timeout=30)
        s.screenshot("live-tv")
        card.press()
        first = channel_on_screen(s)
        log("on air:", first)
        assert first[0] == "ČT1", first
        s.screenshot("player-live")

        s.key("Down")
        second = wait_for("the next channel", lambda: (lambda c: c if c[0] != first[0] else None)(channel_on_screen(s)), 30)
        log("zapped down:", second)
        s.key("Up")
        back = wait_for("the channel before", lambda: (lambda c: c if c[0] != second[0] else None)(channel_on_screen(s)), 30)
        assert back[0] == "ČT1", back
        log("zapped up:", back)


main(road)
