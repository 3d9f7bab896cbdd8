#!/usr/bin/python3
"""Judges a tag save by readers other than the program's: mutagen for the tags, ffprobe for the
tags FFmpeg shows, ffmpeg's checksum of the decoded audio.

    save_judge.py BEFORE AFTER

BEFORE is a copy of the song as it was, AFTER the song after a save that set a new title and
year. Prints one line for every frame, field, value or picture that is not as it was (other
than the title and the year), for every text the old tags showed that a tag the save made anew
lacks, and for changed audio; prints nothing when the save changed nothing else.
"""
import json
import os
import struct
import subprocess
import sys

import mutagen.aiff
import mutagen.asf
import mutagen.flac
import mutagen.id3
import mutagen.monkeysaudio
import mutagen.oggvorbis
import mutagen.wave

# The keys the save edits (title and year), for each tag system.
EDITED = {
    "ID3v2": {"TIT2", "TDRC", "TDRL", "TYER", "TDAT", "TIME"},
    "ID3v1": {"title", "year"},
    "INFO": {"INAM", "ICRD"},
    "AIFF": {"NAME"},
    "Vorbis": {"TITLE", "DATE"},
    "ASF": {"title", "wm/year", "date", "year"},
    "APE": {"title", "year"},
}

# Where each system keeps the texts a user sees besides title and year.
SHOWN = {
    "ID3v2": {"artist": "TPE1", "album": "TALB", "comment": "COMM", "track": "TRCK", "genre": "TCON"},
    "ID3v1": {"artist": "artist", "album": "album", "comment": "comment", "track": "track", "genre": "genre"},
    "INFO": {"artist": "IART", "album": "IPRD", "comment": "ICMT", "track": "IPRT", "genre": "IGNR"},
    "AIFF": {"artist": "AUTH", "comment": "ANNO"},
    "Vorbis": {"artist": "ARTIST", "album": "ALBUM", "comment": "COMMENT", "track": "TRACKNUMBER", "genre": "GENRE"},
    "ASF": {"artist": "author", "album": "wm/albumtitle", "comment": "description", "track": "wm/tracknumber",
            "genre": "wm/genre"},
    "APE": {"artist": "artist", "album": "album", "comment": "comment", "track": "track", "genre": "genre"},
}


def legacy(raw):
    """8-bit tag text as the program's rule reads it: UTF-8, else GB18030, else Latin-1."""
    raw = raw.split(b"\0")[0]
    for codec in ("utf-8", "gb18030"):
        try:
            return raw.decode(codec).strip()
        except UnicodeDecodeError:
            pass
    return raw.decode("latin-1").strip()


def plain(value):
    if isinstance(value, bytes):
        return value.hex()
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (str, int, float)) or value is None:
        return value
    return str(value)


def id3_items(tags):
    items = []
    for frame in (tags.values() if tags is not None else []):
        spec = {k: plain(v) for k, v in sorted(vars(frame).items()) if k != "encoding"}
        items.append((frame.FrameID, json.dumps(spec, ensure_ascii=False, sort_keys=True)))
    return items


def id3_shown(frame_id, value):
    spec = json.loads(value)
    if frame_id == "COMM":
        return "/".join(spec.get("text", []))
    if "text" in spec:
        return "/".join(str(t) for t in spec["text"])
    return None


def id3v1_items(data):
    if len(data) < 128 or data[-128:-125] != b"TAG":
        return []
    tag = data[-128:]
    fields = [("title", tag[3:33]), ("artist", tag[33:63]), ("album", tag[63:93]), ("year", tag[93:97])]
    v11 = tag[125] == 0 and tag[126] != 0
    fields.append(("comment", tag[97:125] if v11 else tag[97:127]))
    items = [(k, legacy(v)) for k, v in fields if legacy(v)]
    if v11:
        items.append(("track", str(tag[126])))
    if tag[127] != 255:
        items.append(("genre", str(mutagen.id3.TCON(text=[str(tag[127])]).genres[0])))
    return items


def chunks(data, big_endian):
    fmt = ">I" if big_endian else "<I"
    at = 12
    while at + 8 <= len(data):
        name = data[at:at + 4]
        size = min(struct.unpack(fmt, data[at + 4:at + 8])[0], len(data) - at - 8)
        yield name, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)


def info_items(data):
    items, seen = [], set()
    for name, body in chunks(data, False):
        if name != b"LIST" or body[:4] != b"INFO":
            continue
        at = 4
        while at + 8 <= len(body):
            key = body[at:at + 4].decode("latin-1")
            size = min(struct.unpack("<I", body[at + 4:at + 8])[0], len(body) - at - 8)
            text = legacy(body[at + 8:at + 8 + size])
            if key not in seen and text:
                seen.add(key)
                items.append((key, text))
            at += 8 + size + (size & 1)
    return items


def aiff_items(data):
    return [(n.decode("latin-1"), legacy(b)) for n, b in chunks(data, True) if n in (b"NAME", b"AUTH", b"ANNO", b"(c) ")]


def vorbis_items(tags):
    return [(k.upper(), v) for k, v in (tags or [])]


def read(path):
    """The tag systems of the file: name -> [(key, value)] in the file's order."""
    data = open(path, "rb").read()
    ext = os.path.splitext(path)[1].lower()
    systems = {}
    if ext in (".mp3", ".aac"):
        try:
            systems["ID3v2"] = id3_items(mutagen.id3.ID3(path, load_v1=False))
        except mutagen.id3.ID3NoHeaderError:
            pass
        systems["ID3v1"] = id3v1_items(data)
    elif ext == ".wav":
        systems["ID3v2"] = id3_items(mutagen.wave.WAVE(path).tags)
        systems["INFO"] = info_items(data)
    elif ext in (".aiff", ".aif"):
        systems["ID3v2"] = id3_items(mutagen.aiff.AIFF(path).tags)
        systems["AIFF"] = aiff_items(data)
    elif ext == ".flac":
        flac = mutagen.flac.FLAC(path)
        systems["Vorbis"] = vorbis_items(flac.tags) + [
            ("PICTURE", json.dumps([p.type, p.mime, p.desc, p.data.hex()])) for p in flac.pictures]
        systems["ID3v1"] = id3v1_items(data)
        if data.startswith(b"ID3"):
            systems["ID3v2"] = id3_items(mutagen.id3.ID3(path, load_v1=False))
    elif ext == ".ogg":
        systems["Vorbis"] = vorbis_items(mutagen.oggvorbis.OggVorbis(path).tags)
    elif ext == ".wma":
        tags = mutagen.asf.ASF(path).tags or []
        systems["ASF"] = [(k.lower(), json.dumps([type(v).__name__, plain(v.value)], ensure_ascii=False)) for k, v in tags]
    elif ext == ".ape":
        tags = mutagen.monkeysaudio.MonkeysAudio(path).tags or {}
        systems["APE"] = [(k.lower(), plain(v.value) if hasattr(v, "value") else str(v)) for k, v in tags.items()]
        systems["ID3v1"] = id3v1_items(data)
    return {k: v for k, v in systems.items() if v}


def shown(system, items):
    out = {}
    for field, key in SHOWN.get(system, {}).items():
        for k, v in items:
            if k.lower() == key.lower():
                out[field] = id3_shown(k, v) if system == "ID3v2" else (json.loads(v)[1] if system == "ASF" else v)
                break
    return out


def ffprobe_tags(path):
    """The tags FFmpeg shows; 8-bit texts, which it passes on as bytes, read by the legacy rule."""
    out = subprocess.run(["ffprobe", "-v", "error", "-string_validation", "ignore", "-show_entries", "format_tags:stream_tags", "-of", "json", path],
                         capture_output=True).stdout.decode("utf-8", "surrogateescape")
    j = json.loads(out or "{}")
    found = list(j.get("format", {}).get("tags", {}).items())
    for s in j.get("streams", []):
        found += list(s.get("tags", {}).items())
    tags = {}
    for k, v in found:
        tags[k.lower()] = legacy(v.encode("utf-8", "surrogateescape"))
    return {k: v for k, v in tags.items() if k not in ("title", "date", "year", "wm/year", "creation_time")}


def audio_md5(path):
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-f", "md5", "-"],
                          capture_output=True, text=True).stdout.strip()


def main(before_path, after_path):
    problems = []
    try:
        before, after = read(before_path), read(after_path)
    except Exception as e:  # noqa: BLE001 - a file mutagen cannot read is the finding
        print("unreadable: %s: %s" % (type(e).__name__, e))
        return
    for system, items in before.items():
        edited = EDITED.get(system, set())
        keys = []
        for k, _ in items:
            if k not in keys and k.lower() not in {e.lower() for e in edited}:
                keys.append(k)
        for k in keys:
            was = [v for kk, v in items if kk == k]
            now = [v for kk, v in after.get(system, []) if kk == k]
            if was != now:
                problems.append("%s %s: %r -> %r" % (system, k, [w[:80] for w in map(str, was)], [n[:80] for n in map(str, now)]))
    # A tag made anew shows what the old tags showed.
    old_shown = {}
    for system, items in before.items():
        for field, value in shown(system, items).items():
            old_shown.setdefault(field, value)
    for system, items in after.items():
        if system in before:
            continue
        new_shown = shown(system, items)
        for field in SHOWN.get(system, {}):
            if old_shown.get(field) and new_shown.get(field) != old_shown[field]:
                problems.append("new %s %s: %r, shown before %r" % (system, field, new_shown.get(field), old_shown[field]))
    was, now = ffprobe_tags(before_path), ffprobe_tags(after_path)
    for k in sorted(was):
        if was[k] != now.get(k):
            problems.append("ffprobe %s: %r -> %r" % (k, was.get(k), now.get(k)))
    if audio_md5(before_path) != audio_md5(after_path):
        problems.append("audio changed")
    for p in problems:
        print(p)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
