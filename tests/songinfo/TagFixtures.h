#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// Byte builders of the tag forms other programs write, for fixtures made at test time, and the
// independent readers the program's reading is judged by.
namespace TagFixtures {

QByteArray be32(quint32 value);
QByteArray syncsafe(quint32 value);
// ID3v2 unsynchronisation: every FF followed by 00 or by a byte with its top three bits set gets
// a 00 behind it.
QByteArray unsynchronised(const QByteArray &bytes);

enum class Sizes { Standard, Plain }; // Plain: a 2.4 size as a plain integer, as iTunes 8.1 wrote it

// One ID3v2.3 or 2.4 frame with its flags (the two header bytes as one number).
QByteArray frame(const char *id, const QByteArray &body, int version = 3, quint16 flags = 0,
                 Sizes sizes = Sizes::Standard);
// Text as UTF-16 little-endian, with or without a byte-order mark.
QByteArray utf16(const QString &text, bool bom = true);
QByteArray gb18030(const QString &text);
QByteArray latin1(const QString &text);
// An ID3v2 tag of the frames with padding zero bytes.
QByteArray id3v2(const QByteArray &frames, int version = 3, int padding = 64);
// An ID3v1 tag of raw field bytes; without a track it is v1.0, whose comment has 30 bytes.
QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
                 const QByteArray &comment, int track = 0);

// A committed fixture's song bytes without the ID3v2 tag at its start (and, for ADTS, the zero
// padding after it).
QByteArray audioOf(const QString &fixture);

struct FlacBlock
{
    int type;
    QByteArray data;
};
// A committed FLAC fixture's metadata blocks and the frames after them.
QList<FlacBlock> flacBlocks(const QString &fixture, QByteArray *frames);
QByteArray flac(const QList<FlacBlock> &blocks, const QByteArray &frames);

// What mutagen (Debian's python3-mutagen) reads: the keys title, artist, album, year, track and
// comment where the file holds them, and sample_rate; "error" with its message when it cannot
// read the file.
QMap<QString, QString> mutagenRead(const QString &path);
// The sample rate FFmpeg reads from the file's audio stream; 0 when it finds none.
int ffmpegSampleRate(const QString &path);

} // namespace TagFixtures
