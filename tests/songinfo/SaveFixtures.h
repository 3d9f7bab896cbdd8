#pragma once
#include "TagFixtures.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

// Songs with tags in the forms real taggers write, made at test time for the save tests: ID3
// frames and tags built byte by byte, the audio from the committed fixtures, other tag forms
// written by mutagen.
namespace SaveFixtures {

enum class Text { Latin1, Utf16, Utf16NoBom, Utf8 };

// One ID3v2 frame: 2.4 sizes syncsafe unless plainSize (as iTunes 8.1 wrote them).
QByteArray frame(const char *id, const QByteArray &body, int version = 3, bool plainSize = false, char format = 0);
// The body of a text frame: encoding byte and the texts, separated by terminators.
QByteArray textBody(Text encoding, const QStringList &texts);
QByteArray commentBody(Text encoding, const QString &description, const QString &text);
QByteArray pictureBody(const QByteArray &jpeg);
using TagFixtures::unsynchronised;
// A tag holding frames and padding; flags as in the header (0x80 unsynchronisation: the
// frames must be unsynchronised by the caller for 2.4, the tag is here for 2.3).
QByteArray tag(const QByteArray &frames, int version, char flags = 0, int padding = 256);
// An ID3v1 tag: 1.1 with a track, 1.0 (comment of 30 bytes) without; genre 255 for none.
QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
                 const QByteArray &comment, int track, int genre);

// A real JPEG picture of about the given size that decodes (made by ffmpeg).
QByteArray jpeg(int approximateBytes);
// The committed fixture's bytes without the ID3v2 tag at its start (and without its ID3v1 tag).
QByteArray bareAudio(const QString &fixture);
// Runs a python script with mutagen on the file (sys.argv[1]); true when it succeeded.
bool mutagen(const QString &path, const QString &script);
// What the independent readers find lost or changed from before to after (one line each).
QString judge(const QString &before, const QString &after);

} // namespace SaveFixtures
