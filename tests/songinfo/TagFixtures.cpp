/*
 * Byte builders for ID3v2 and ID3v1 tags, UTF-16, GB18030 and Latin-1 text, FLAC block lists, and
 * audio stripped of its leading tag, for fixtures made at test time. The independent readers come
 * with them: mutagen runs as a python script whose JSON is turned into a map, and FFmpeg reports
 * the audio stream's sample rate. flacBlocks and flac are inverses, so a test can split a FLAC
 * fixture, change its blocks and reassemble it.
 */
#include "TagFixtures.h"
#include "SongFixtures.h"
#include "common/TestPaths.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QtEndian>
extern "C" {
#include <libavformat/avformat.h>
}

namespace TagFixtures {

QByteArray be32(quint32 value)
{
    // Most significant byte first: 300 gives 00 00 01 2C.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray syncsafe(quint32 value)
{
    // Four 7-bit groups with every top bit clear, so only 28 bits survive. For example, 255 gives
    // 00 00 01 7F.
    const char bytes[] = {char((value >> 21) & 0x7F), char((value >> 14) & 0x7F), char((value >> 7) & 0x7F), char(value & 0x7F)};
    return QByteArray(bytes, 4);
}

QByteArray unsynchronised(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        // A 00 goes after an FF that ends the data or is followed by 00 or by a byte of E0 or
        // more. FF E0 becomes FF 00 E0, FF 41 stays as it is, and a trailing FF gains a 00.
        if (uchar(bytes[i]) == 0xFF && (i + 1 == bytes.size() || uchar(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == 0))
            out += '\0';
    }
    return out;
}

QByteArray frame(const char *id, const QByteArray &body, int version, quint16 flags, Sizes sizes)
{
    const quint32 size = quint32(body.size());
    const QByteArray sizeBytes = version == 4 && sizes == Sizes::Standard ? syncsafe(size) : be32(size);
    // Exactly four id bytes; the flags go high byte first.
    return QByteArray(id, 4) + sizeBytes + char(flags >> 8) + char(flags & 0xFF) + body;
}

QByteArray utf16(const QString &text, bool bom)
{
    QByteArray bytes = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : text) {
        // Writes low byte then high byte, so the output is little-endian on any host.
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

QByteArray gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QByteArray latin1(const QString &text) { return text.toLatin1(); }

QByteArray id3v2(const QByteArray &frames, int version, int padding)
{
    const QByteArray body = frames + QByteArray(padding, '\0');
    // The flags byte is zero: no unsynchronisation and no extended header.
    return QByteArray("ID3") + char(version) + '\0' + '\0' + syncsafe(quint32(body.size())) + body;
}

QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
                 const QByteArray &comment, int track)
{
    const auto field = [](const QByteArray &bytes, int width) {
        // Cuts to width, then pads with zeros, so each field is exactly width bytes.
        return bytes.left(width) + QByteArray(qMax(0, width - int(bytes.size())), '\0');
    };
    QByteArray tag = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    tag += track > 0 ? field(comment, 28) + '\0' + char(track) : field(comment, 30);
    // The genre byte is always 0xFF here.
    return tag + char(0xFF);
}

QByteArray audioOf(const QString &fixture)
{
    QByteArray bytes = fileBytes(fixturePath(fixture));
    if (bytes.startsWith("ID3")) {
        const auto b = [&](int i) { return quint32(uchar(bytes[i])); };
        // Byte 5 is the flags byte; bit 0x10 marks a footer, which adds 10 more bytes to the skip.
        const quint32 size = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)) + ((b(5) & 0x10) ? 10 : 0);
        bytes = bytes.mid(size);
    }
    // Skips the zero bytes that follow the tag, so the result starts at the first audio byte.
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    return bytes.mid(zeros);
}

QList<FlacBlock> flacBlocks(const QString &fixture, QByteArray *frames)
{
    const QByteArray bytes = fileBytes(fixturePath(fixture));
    QList<FlacBlock> blocks;
    qsizetype at = 4;
    // Blocks start after the 4-byte "fLaC" marker. Without the marker the loop never runs, and the
    // frames are everything from byte 4.
    for (bool last = !bytes.startsWith("fLaC"); !last && at + 4 <= bytes.size();) {
        const uchar head = uchar(bytes[at]);
        // The first header byte holds the type and, in bit 0x80, the last-block flag. The next 24
        // bits are the length, read here as a big-endian word with its top byte masked off.
        const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + at) & 0xFFFFFF;
        blocks.append({head & 0x7F, bytes.mid(at + 4, size)});
        // Stops after the block flagged last, or when fewer than 4 bytes remain.
        last = head & 0x80;
        at += 4 + size;
    }
    *frames = bytes.mid(at);
    return blocks;
}

QByteArray flac(const QList<FlacBlock> &blocks, const QByteArray &frames)
{
    QByteArray bytes = "fLaC";
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // Drops be32's top byte to give a 24-bit length. Only the final block gets the last flag,
        // whatever order the caller's list has.
        const QByteArray size = be32(quint32(blocks[i].data.size())).mid(1);
        bytes += char(blocks[i].type | (i + 1 == blocks.size() ? 0x80 : 0)) + size + blocks[i].data;
    }
    return bytes + frames;
}

namespace {

// ID3 frames by their ids, Vorbis comments by their names; the first value of each.
const char *const MutagenScript = R"(
import json, sys
import mutagen, mutagen.id3
out = {}
try:
    f = mutagen.File(sys.argv[1])
    if f is None:
        raise Exception('not a song mutagen knows')
    out['sample_rate'] = str(getattr(f.info, 'sample_rate', 0))
    tags = f.tags
    if isinstance(tags, mutagen.id3.ID3):
        for key, fid in (('title', 'TIT2'), ('artist', 'TPE1'), ('album', 'TALB'), ('year', 'TDRC'), ('track', 'TRCK')):
            if fid in tags and tags[fid].text:
                out[key] = str(tags[fid].text[0])
        comments = tags.getall('COMM')
        if comments and comments[0].text:
            out['comment'] = str(comments[0].text[0])
    elif tags is not None:
        for key, names in (('title', ['title']), ('artist', ['artist']), ('album', ['album']), ('year', ['date']),
                           ('track', ['tracknumber']), ('comment', ['comment', 'description'])):
            for name in names:
                if name in tags and tags[name]:
                    out[key] = str(tags[name][0])
                    break
except Exception as e:
    out = {'error': str(e)}
print(json.dumps(out))
)";

} // namespace

// Runs the script with the path as sys.argv[1] and copies the JSON object's members into a map of
// strings.
QMap<QString, QString> mutagenRead(const QString &path)
{
    // Debian's own interpreter: the one on PATH may be another without the package.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(MutagenScript), path});
    QMap<QString, QString> read;
    // A timeout or a nonzero exit gives only "error" with stderr. An exception inside the script
    // exits 0 with its own "error" key, so both paths are reported the same way.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        read.insert(QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError()));
        return read;
    }
    // Output that is not a JSON object gives an empty map.
    const QJsonObject object = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        read.insert(it.key(), it.value().toString());
    return read;
}

int ffmpegSampleRate(const QString &path)
{
    // 0 is returned when the file cannot be opened, its stream info cannot be read, or it has no
    // audio stream.
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) != 0)
        return 0;
    int rate = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0)
            rate = format->streams[index]->codecpar->sample_rate;
    }
    avformat_close_input(&format);
    return rate;
}

} // namespace TagFixtures
