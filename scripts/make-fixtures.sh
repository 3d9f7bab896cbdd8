#!/usr/bin/env bash
# Makes the short tagged songs the tests read: one of each of the eight kinds, plus two files
# whose legacy 8-bit tags hold GBK bytes. Needs ffmpeg, iconv and jmac (libjmac-java).
# Usage: scripts/make-fixtures.sh [output folder]   (default: tests/fixtures)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/tests/fixtures}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# Little-endian 32-bit number as raw bytes.
le32() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' \
        $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"
}
# Text in GBK, padded with zero bytes to the given width.
gbk_field() {
    printf %s "$1" | iconv -f UTF-8 -t GBK > "$work/field"
    cat "$work/field"
    head -c $(($2 - $(stat -c %s "$work/field"))) /dev/zero
}

# song FILE RATE CHANNELS TITLE ARTIST ALBUM YEAR TRACK COMMENT [encoder arguments...]
song() {
    ff -f lavfi -i "sine=frequency=440:sample_rate=$2:duration=1" -ac "$3" \
       -metadata "title=$4" -metadata "artist=$5" -metadata "album=$6" \
       -metadata "date=$7" -metadata "track=$8" -metadata "comment=$9" "${@:10}" "$out/$1"
}
# plain PATH RATE CHANNELS [encoder arguments...]: the same tone without any tag.
plain() {
    ff -f lavfi -i "sine=frequency=440:sample_rate=$2:duration=1" -ac "$3" \
       -map_metadata -1 -fflags +bitexact "${@:4}" "$1"
}

song song.mp3 44100 2 "月亮代表我的心" "邓丽君" "经典老歌" 1977 3 "MP3 注释" \
    -c:a libmp3lame -b:a 128k -id3v2_version 3
# ffmpeg keeps "date" and "comment" of a WMA in attributes no other program reads, so the
# year goes in under its standard name and the fixture has no comment.
song song.wma 44100 2 "茉莉花" "宋祖英" "中国民歌" 1999 5 "" -metadata WM/Year=1999 -c:a wmav2 -b:a 64k
song song.wav 22050 1 "小城故事" "邓丽君" "淡淡幽情" 1983 7 "WAV 注释" -c:a pcm_s16le
song song.aac 48000 2 "青花瓷" "周杰伦" "我很忙" 2007 2 "AAC 注释" \
    -c:a aac -b:a 96k -f adts -write_id3v2 1
song song.ogg 44100 2 "后来" "刘若英" "我等你" 2000 4 "OGG 注释" -c:a libvorbis -q:a 3
song song.flac 48000 2 "童年" "罗大佑" "之乎者也" 1982 6 "FLAC 注释" -c:a flac
song song.aiff 11025 1 "甜蜜蜜" "邓丽君" "甜蜜蜜" 1979 8 "AIFF 注释" \
    -c:a pcm_s16be -write_id3v2 1 -id3v2_version 3

# APE: jmac compresses a plain WAV; the APEv2 tag (UTF-8 items) is appended by hand.
plain "$work/plain.wav" 44100 2 -c:a pcm_s16le
jmac c2000 "$work/plain.wav" "$out/song.ape" > /dev/null
ape_item() { # key value
    local len; len=$(printf %s "$2" | wc -c)
    le32 "$len"; le32 0; printf '%s\0%s' "$1" "$2"
}
{
    ape_item Title "夜来香"; ape_item Artist "李香兰"; ape_item Album "老上海"
    ape_item Year 1944; ape_item Track 9; ape_item Comment "APE 注释"
} > "$work/items"
items=$(stat -c %s "$work/items")
ape_frame() { printf APETAGEX; le32 2000; le32 $((items + 32)); le32 6; le32 "$1"; head -c 8 /dev/zero; }
{ ape_frame $((0xA0000000)); cat "$work/items"; ape_frame $((0x80000000)); } >> "$out/song.ape"

# An mp3 with only an ID3v1 tag whose texts are GBK bytes, as Chinese Windows tools wrote them.
plain "$out/id3v1-gbk.mp3" 44100 2 -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_xing 0
{
    printf TAG
    gbk_field "梅花三弄" 30; gbk_field "姜育恒" 30; gbk_field "再回首" 30; printf 1988
    gbk_field "国语老歌" 28; printf '\0\x0b\xff'
} >> "$out/id3v1-gbk.mp3"

# A WAV with only a RIFF INFO list whose texts are GBK bytes.
plain "$out/info-gbk.wav" 8000 1 -c:a pcm_s16le
info_item() { # id text
    printf %s "$2" | iconv -f UTF-8 -t GBK > "$work/text"
    printf '\0' >> "$work/text"
    local len; len=$(stat -c %s "$work/text")
    [ $((len % 2)) -eq 0 ] || printf '\0' >> "$work/text"
    printf %s "$1"; le32 "$len"; cat "$work/text"
}
{
    printf INFO
    info_item INAM "天涯歌女"; info_item IART "周璇"; info_item IPRD "马路天使"; info_item ICRD 1937
} > "$work/info"
{ printf LIST; le32 "$(stat -c %s "$work/info")"; cat "$work/info"; } >> "$out/info-gbk.wav"
le32 $(($(stat -c %s "$out/info-gbk.wav") - 8)) |
    dd of="$out/info-gbk.wav" bs=1 seek=4 conv=notrunc status=none

ls -l "$out"
