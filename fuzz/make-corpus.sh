#!/usr/bin/env bash
# Makes the seed corpus of every fuzz target, and the small damaged inputs kept as regression
# cases: the song seeds are cut from tests/fixtures or made by ffmpeg, the rest written here.
# Large damaged inputs are made by the replay programs themselves (fuzzGeneratedCases); inputs
# a fuzzer found are added by hand as found-<what> (found-slow-<what>: replayed, not fuzzed).
# Usage: fuzz/make-corpus.sh   (rewrites fuzz/corpus/)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$here/tests/fixtures
out=$here/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Inputs the fuzzers found (found-*) are kept as they are.
mkdir -p "$out"
find "$out" -type f \( -name 'seed*' -o -name 'regress-*' \) -delete

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# tone FILE RATE CHANNELS SECONDS [encoder arguments...]: an untagged sine tone.
tone() {
    ff -f lavfi -i "sine=frequency=440:sample_rate=$2:duration=$4" -ac "$3" \
       -map_metadata -1 -fflags +bitexact "${@:5}" "$1"
}
le32() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' \
        $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"
}
le16() { printf "$(printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)))"; }
be32() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' \
        $((($1 >> 24) & 255)) $((($1 >> 16) & 255)) $((($1 >> 8) & 255)) $(($1 & 255)))"
}
# put FILE OFFSET BYTES: overwrites bytes in place.
put() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# A WAV header for 16-bit PCM claiming the given rate and channel count, then data bytes.
wav_head() { # RATE CHANNELS DATABYTES
    printf 'RIFF'; le32 $((36 + $3)); printf 'WAVEfmt '; le32 16
    le16 1; le16 "$2"; le32 "$1"; le32 $((($1 * $2 * 2) & 0xffffffff)); le16 $(($2 * 2)); le16 16
    printf 'data'; le32 "$3"
}

# --- settings file -------------------------------------------------------------------------
d=$out/ini; mkdir -p "$d"
cp "$here/app/QuavermoorSet.default.ini" "$d/seed-default.ini"
printf 'Top=before any section\r\n[Other]\r\n; a comment\r\n#Hash=not a comment\r\nLyricsServer = "http://127.0.0.1:8080"\r\n\r\n[ SETCOLOR ]\r\nSETCOLOR2=255\r\nsetcolor3\r\n[Fuzz]\r\nkey=old\r\n' > "$d/seed-crlf.ini"
printf '[Other]\rLyricsServer=x\r[Fuzz]\rKey=old\r' > "$d/regress-cr-only.ini"
printf '[Other]\nName=\xd2\xf4\xc0\xd6\n[\xff\xfe]\n=\n[\n]\n[Fuzz\nKey\n' > "$d/regress-odd-lines.ini"
{ printf '[Fuzz]\nKey='; head -c 5000 /dev/zero | tr '\0' 'v'; printf '\n'; } > "$d/regress-long-line.ini"

# --- song list file ------------------------------------------------------------------------
d=$out/songlist; mkdir -p "$d"
printf '月亮代表我的心.mp3|/home/user/Music/邓丽君/月亮代表我的心.mp3\r\n茉莉花.wma|/home/user/Music/茉莉花.wma\r\n\r\n' > "$d/seed-utf8.Mp3List"
printf '\xd4\xc2\xc1\xc1.mp3|C:\\Music\\\xd4\xc2\xc1\xc1.mp3\r\n\r\n' > "$d/seed-gb18030.Mp3List"
printf 'a.mp3|  /m/a.mp3  \rb.mp3|/m/b|c.mp3\nno separator\r\n\r\n|\n |/m/ blank name\r\nlast.mp3|/m/last.mp3' > "$d/regress-mixed-endings.Mp3List"
for _ in $(seq 400); do printf 'a|b\n'; done > "$d/regress-tiny-rows.Mp3List"
{ printf 'long.mp3|/'; head -c 5000 /dev/zero | tr '\0' 'p'; printf '\r\nshort.mp3|/m/short.mp3\r\n'; } > "$d/regress-path-over-limit.Mp3List"

# --- mount table ---------------------------------------------------------------------------
d=$out/mounttable; mkdir -p "$d"
cat > "$d/seed-mountinfo" <<'TABLE'
21 27 0:20 / /proc rw,relatime - proc proc rw
27 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw
40 27 8:17 / /media/user/MY\040PLAYER rw,nosuid,nodev,relatime shared:60 - vfat /dev/sdb1 rw,fmask=0022,codepage=936,iocharset=utf8
41 27 8:33 / /media/user/EXFAT rw,nosuid,nodev,relatime shared:61 master:2 - fuseblk /dev/sdc1 rw,user_id=0,allow_other
42 27 8:49 /sub /mnt/bind/ rw - ntfs3 /dev/sdd1 rw
TABLE
printf '40 27 8:17 / /media/user/\\351\\237\\263\\344\\271\\220 rw - vfat /dev/sdb1 rw\n41 27 8:18 / /media/\\377\\376 rw - vfat /dev/sdb2 rw\n' > "$d/regress-non-utf8-mountpoint"
printf '1 2 3:4 / /a rw -\n1 2 :4 / /a rw - t s o\n1 2 3: / /a rw - t s o\n1 2 -3:4 / /a rw - t s o\n1 2 3:4 / a rw - t s o\n1 2 3:4 / /a\\04 rw - t\\0 s\\ o\n- - - - - - - - -\n1 2 3:4 / //// rw - t s o' > "$d/regress-short-lines"

# --- udev data -----------------------------------------------------------------------------
d=$out/udev; mkdir -p "$d"
printf 'S:disk/by-label/MY\\x20PLAYER\nI:1234\nE:ID_FS_LABEL=MY_PLAYER\nE:ID_FS_LABEL_ENC=MY\\x20PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\nE:ID_BUS=usb\nG:systemd\n' > "$d/seed-vfat"
printf 'E:ID_FS_LABEL=____\nE:ID_FS_LABEL_ENC=\\xd2\\xf4\\xc0\\xd6\nE:ID_FS_TYPE=vfat\n' > "$d/regress-gbk-label"
printf 'E:ID_FS_LABEL_ENC=Label\\x0acipan\\x00tail\\x\\x4\\xZZ\\\nE:ID_FS_TYPE=exfat\nE:=empty\nE:NOVALUE\nE:A=\xff\xfe\n' > "$d/regress-control-chars"

# --- lyrics answer -------------------------------------------------------------------------
d=$out/lyrics; mkdir -p "$d"
cat > "$d/seed-answer.json" <<'JSON'
[{"id":1,"trackName":"月亮代表我的心","artistName":"邓丽君","albumName":"经典老歌","duration":205.0,"instrumental":false,"plainLyrics":"你问我爱你有多深","syncedLyrics":"[00:01.00]你问我爱你有多深"},
 {"id":2,"trackName":"Plain","artistName":"Someone","albumName":null,"duration":10,"plainLyrics":"words","syncedLyrics":null}]
JSON
{ printf '[{"id":3,"trackName":"'; head -c 119 /dev/zero | tr '\0' 'a'; printf '\\ud83c\\udfb5\\ud83c\\udfb5","artistName":"","plainLyrics":"x"}]'; } > "$d/regress-name-cut-in-a-character.json"
printf '[{"id":"4","trackName":"a","artistName":"b","plainLyrics":"x"},{"id":4.5,"trackName":"a","artistName":"b","plainLyrics":"x"},{"id":1e300,"trackName":"a","artistName":"b","plainLyrics":"x"},{"id":5,"trackName":null,"artistName":"b","plainLyrics":"x"},{"id":6,"trackName":"a","artistName":"b","plainLyrics":"  "},[1],null,7]' > "$d/regress-odd-types.json"
printf '[{"id":8,"trackName":"../..\\u0000a/b\\\\c\\u202e","artistName":"\\n\\t","syncedLyrics":"[00:00.00]x"},{"id":9,"trackName":"...","artistName":"","plainLyrics":"x"}]' > "$d/regress-unsafe-names.json"
printf '{"id":1}' > "$d/regress-not-a-list.json"
printf '[{"id":10,"trackName":"half \\ud83c pair \\udfb5","artistName":"","plainLyrics":"x"}]' > "$d/regress-half-surrogate.json"

# --- preview decoder, one target per kind ---------------------------------------------------
d=$out/decoder
for kind in mp3 wma wav ape aac ogg flac aiff m4a; do mkdir -p "${d}_$kind"; done
tone "${d}_wav/seed.wav" 8000 1 0.1 -c:a pcm_s16le
tone "${d}_mp3/seed.mp3" 22050 2 0.2 -c:a libmp3lame -b:a 32k
tone "${d}_ogg/seed.ogg" 22050 2 0.2 -c:a libvorbis -q:a 0
tone "${d}_flac/seed.flac" 8000 2 0.2 -c:a flac
tone "${d}_aac/seed.aac" 22050 2 0.2 -c:a aac -b:a 32k -f adts
tone "${d}_m4a/seed.m4a" 22050 2 0.2 -c:a aac -b:a 32k -movflags +faststart
tone "${d}_aiff/seed.aiff" 8000 1 0.1 -c:a pcm_s16be
tone "${d}_wma/seed.wma" 22050 1 0.2 -c:a wmav2 -b:a 32k
cp "$fixtures/song.ape" "${d}_ape/seed.ape"
# The form of the stream changes part-way: songs joined with cat, as the preview meets them.
tone "$work/stereo.mp3" 22050 2 0.3 -c:a libmp3lame -b:a 32k
tone "$work/mono.mp3" 22050 1 0.3 -c:a libmp3lame -b:a 32k
tone "$work/mono11.mp3" 11025 1 0.3 -c:a libmp3lame -b:a 16k
cat "$work/stereo.mp3" "$work/mono.mp3" > "${d}_mp3/regress-stereo-then-mono.mp3"
cat "$work/stereo.mp3" "$work/mono11.mp3" > "${d}_mp3/regress-rate-change.mp3"
tone "$work/stereo.ogg" 22050 2 0.3 -c:a libvorbis -q:a 0
tone "$work/mono.ogg" 22050 1 0.3 -c:a libvorbis -q:a 0
cat "$work/stereo.ogg" "$work/mono.ogg" > "${d}_ogg/regress-chained-stereo-then-mono.ogg"
tone "$work/stereo.aac" 22050 2 0.3 -c:a aac -b:a 32k -f adts
tone "$work/mono.aac" 22050 1 0.3 -c:a aac -b:a 16k -f adts
cat "$work/stereo.aac" "$work/mono.aac" > "${d}_aac/regress-stereo-then-mono.aac"
# A FLAC whose header says 6 channels while its frames hold 2 (the STREAMINFO channel bits).
cp "${d}_flac/seed.flac" "${d}_flac/regress-header-6-channels.flac"
byte=$(od -An -tu1 -j20 -N1 "${d}_flac/seed.flac" | tr -d ' ')
put "${d}_flac/regress-header-6-channels.flac" 20 "\\x$(printf %02x $(((byte & 0xf1) | (5 << 1))))"
# Headers claiming rates no song has: a WAV of 687,887,906 Hz and a 464-byte song of
# 1,308,666,948 Hz.
{ wav_head 687887906 2 1000; head -c 1000 /dev/zero; } > "${d}_wav/regress-absurd-rate.wav"
{ wav_head 1308666948 1 420; head -c 420 /dev/zero; } > "${d}_wav/regress-absurd-rate-464.wav"
{ wav_head 44100 200 400; head -c 400 /dev/zero; } > "${d}_wav/regress-200-channels.wav"

# --- tag reading, one target per kind ------------------------------------------------------
for kind in mp3 wma wav ape aac ogg flac aiff; do
    d=$out/tags_$kind; mkdir -p "$d"
    head -c 6144 "$fixtures/song.$kind" > "$d/seed-cut.$kind"
done
# APE keeps its tag at the end: the head and the tail.
{ head -c 4096 "$fixtures/song.ape"; tail -c 1024 "$fixtures/song.ape"; } > "$out/tags_ape/seed-cut.ape"
{ head -c 2048 "$fixtures/id3v1-gbk.mp3"; tail -c 128 "$fixtures/id3v1-gbk.mp3"; } > "$out/tags_mp3/seed-id3v1-gbk.mp3"
head -c 6144 "$fixtures/info-gbk.wav" > "$out/tags_wav/seed-info-gbk.wav"
# The head of an unfinished download: zero bytes (the 300 MB one is made by the replay).
head -c 65536 /dev/zero > "$out/tags_mp3/regress-zeros.mp3"
cp "$out/decoder_wav/regress-absurd-rate.wav" "$out/tags_wav/regress-absurd-rate.wav"
cp "$out/decoder_flac/regress-header-6-channels.flac" "$out/tags_flac/"
# An AIFF whose 80-bit rate is enormous, and one whose rate is zero.
{ printf 'FORM'; be32 46; printf 'AIFFCOMM'; be32 18; printf '\x00\x02'; be32 100
  printf '\x00\x10\x7f\xfe\xff\xff\xff\xff\xff\xff\xff\xff'; printf 'SSND'; be32 8; be32 0; be32 0; } > "$out/tags_aiff/regress-huge-rate.aiff"
{ printf 'FORM'; be32 46; printf 'AIFFCOMM'; be32 18; printf '\x00\x02'; be32 100
  printf '\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'; printf 'SSND'; be32 8; be32 0; be32 0; } > "$out/tags_aiff/regress-zero-rate.aiff"
cp "$out/decoder_aac/regress-stereo-then-mono.aac" "$out/tags_aac/"
