#!/usr/bin/env python3
"""Reference guide import with the Python 3 standard library only.

    reference_import.py PLAYLIST GUIDE(.gz) DATABASE

Same work as the application's import: the playlist's channels (tvg-id, else
tvg-name, else title) normalised to [a-z0-9], a streamed XMLTV parse
(ElementTree.iterparse) keeping only programmes of those channels, and
sqlite3 executemany inserts into the same table inside one transaction.
Prints the number of programmes stored.
"""
import gzip
import re
import sqlite3
import sys
import xml.etree.ElementTree as ET
from datetime import datetime, timezone

NON_ALNUM = re.compile(r"[^a-z0-9]")
ATTR = re.compile(r'\s([^\s="]+)="([^"]*)"')


def norm(text):
    return NON_ALNUM.sub("", text.lower())


def parse_date(text):
    if not text or len(text) < 14:
        return None
    try:
        t = datetime(int(text[0:4]), int(text[4:6]), int(text[6:8]), int(text[8:10]),
                     int(text[10:12]), int(text[12:14]), tzinfo=timezone.utc)
        ms = int(t.timestamp()) * 1000
        if " +" in text:
            ms -= int(text.split(" +", 1)[1][:2]) * 3600000
        elif " -" in text:
            ms += int(text.split(" -", 1)[1][:2]) * 3600000
        return ms
    except ValueError:
        return None


def monitored_ids(path):
    ids = set()
    info = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#EXTINF"):
                info = line
            elif line and not line.startswith("#") and info:
                attrs = dict(ATTR.findall(info.split(",", 1)[0]))
                title = info.split(",", 1)[1] if "," in info else ""
                ids.add(norm(attrs.get("tvg-id") or attrs.get("tvg-name") or title))
                info = None
    return ids


def main():
    playlist, guide, database = sys.argv[1:4]
    monitored = monitored_ids(playlist)
    con = sqlite3.connect(database)
    con.executescript(
        "DROP TABLE IF EXISTS epg;"
        "CREATE TABLE epg (id INTEGER PRIMARY KEY AUTOINCREMENT, channel_id_norm TEXT, title TEXT, "
        "description TEXT, start_time INTEGER, stop_time INTEGER);"
        "CREATE INDEX idx_epg_channel_norm ON epg (channel_id_norm);"
        "CREATE INDEX idx_epg_time ON epg (start_time, stop_time);")
    sql = ("INSERT INTO epg (channel_id_norm, title, description, start_time, stop_time) "
           "VALUES (?, ?, ?, ?, ?)")
    opener = gzip.open if guide.endswith(".gz") else open
    count = 0
    batch = []
    with opener(guide, "rb") as f:
        root = None
        for event, el in ET.iterparse(f, events=("start", "end")):
            if event == "start":
                if root is None:
                    root = el
                continue
            if el.tag != "programme":
                continue
            channel = norm(el.get("channel", ""))
            if channel in monitored:
                start = parse_date(el.get("start"))
                if start is not None:
                    title = None
                    desc = None
                    for child in el:
                        if child.tag == "title":
                            title = child.text
                        elif child.tag == "desc":
                            desc = child.text
                    batch.append((channel, title or "Bez názvu", desc, start, parse_date(el.get("stop"))))
                    count += 1
                    if len(batch) >= 10000:
                        con.executemany(sql, batch)
                        batch.clear()
            root.clear()
    con.executemany(sql, batch)
    con.commit()
    con.close()
    print(count)


if __name__ == "__main__":
    main()
