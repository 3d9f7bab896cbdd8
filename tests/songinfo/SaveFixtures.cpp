/*
 * Builds ID3v2 and ID3v1 tags byte by byte in the text encodings real taggers use, makes decodable
 * cover JPEGs with ffmpeg, and strips tags from committed fixtures to leave bare audio. It also
 * runs python scripts (mutagen edits and save_judge.py) as outside checks. The builders nest:
 * textBody, commentBody or pictureBody give a frame body, frame wraps it with a header, and tag
 * joins frames, padding and a header.
 */
#include "SaveFixtures.h"
#include "SongFixtures.h"
#include "TagFixtures.h"
#include "common/TestPaths.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

namespace SaveFixtures {

using TagFixtures::be32;
using TagFixtures::syncsafe;

namespace {

QByteArray encoded(Text encoding, const QString &text)
{
    switch (encoding) {
    case Text::Latin1:
        return text.toLatin1();
    case Text::Utf8:
        return text.toUtf8();
    case Text::Utf16:
    case Text::Utf16NoBom: {
        // Copies QString's 16-bit units as stored. Utf16 puts FF FE before them; Utf16NoBom does
        // not.
        const QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return encoding == Text::Utf16 ? QByteArray("\xFF\xFE", 2) + bytes : bytes;
    }
    }
    return {};
}

char encodingByte(Text encoding)
{
    // The ID3v2 encoding byte: 0 for Latin-1, 3 for UTF-8, and 1 for both UTF-16 forms.
    return encoding == Text::Latin1 ? 0 : encoding == Text::Utf8 ? 3 : 1;
}

QByteArray terminator(Text encoding)
{
    // The terminator matches the code unit: two zero bytes for UTF-16, one otherwise.
    return QByteArray(encoding == Text::Utf16 || encoding == Text::Utf16NoBom ? 2 : 1, '\0');
}

QString run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess p;
    p.start(program, arguments);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace

QByteArray frame(const char *id, const QByteArray &body, int version, bool plainSize, char format)
{
    const quint32 size = quint32(body.size());
    // The header is the id, a 4-byte size, a zero first flags byte, and format as the second flags
    // byte. A 300-byte body is sized 00 00 02 2C syncsafe, or 00 00 01 2C plain.
    return QByteArray(id) + (version == 4 && !plainSize ? syncsafe(size) : be32(size)) + '\0' + format + body;
}

QByteArray textBody(Text encoding, const QStringList &texts)
{
    QByteArray body(1, encodingByte(encoding));
    for (qsizetype i = 0; i < texts.size(); ++i)
        body += (i ? terminator(encoding) : QByteArray()) + encoded(encoding, texts[i]);
    return body;
}

QByteArray commentBody(Text encoding, const QString &description, const QString &text)
{
    // A COMM body: encoding byte, the language "eng", the description and its terminator, then the
    // text.
    return encodingByte(encoding) + QByteArray("eng") + encoded(encoding, description) + terminator(encoding)
           + encoded(encoding, text);
}

QByteArray pictureBody(const QByteArray &jpeg)
{
    // The literal is 13 bytes: an encoding byte, the MIME type and its terminator, and a
    // picture-type byte. The description "cover" and its terminator follow, then the JPEG.
    return QByteArray("\0image/jpeg\0\x03", 13) + QByteArray("cover", 5) + '\0' + jpeg;
}

QByteArray tag(const QByteArray &frames, int version, char flags, int padding)
{
    QByteArray body = frames + QByteArray(padding, '\0');
    // For 2.3 with flag 0x80 the whole body, padding included, is unsynchronised here, and the
    // header size counts the resulting bytes.
    if (version == 3 && (flags & 0x80))
        body = unsynchronised(body);
    // The header is "ID3", the major version, revision 0, the flags, and the body size as
    // syncsafe.
    return QByteArray("ID3") + char(version) + '\0' + flags + syncsafe(quint32(body.size())) + body;
}

QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
                 const QByteArray &comment, int track, int genre)
{
    // leftJustified with truncation pads with zeros or cuts, so each field is exactly size bytes.
    const auto field = [](const QByteArray &b, int size) { return b.leftJustified(size, '\0', true); };
    QByteArray t = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    // v1.1 uses a 28-byte comment, a zero and the track byte, while v1.0 uses a 30-byte comment.
    // Either way the tag is 3+30+30+30+4+30+1 = 128 bytes.
    t += track > 0 ? field(comment, 28) + '\0' + char(track) : field(comment, 30);
    return t + char(genre);
}

QByteArray jpeg(int approximateBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cover.jpg");
    // Noise compresses badly, so the picture's size follows its area.
    const int side = qMax(16, int(std::sqrt(double(approximateBytes) / 1.2)) / 8 * 8);
    // Random luma with fixed chroma.
    runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("nullsrc=s=%1x%1,geq=random(1)*255:128:128").arg(side), "-frames:v", "1",
               "-q:v", "2", path});
    return fileBytes(path);
}

QByteArray bareAudio(const QString &fixture)
{
    QByteArray bytes = fileBytes(fixturePath(fixture));
    if (bytes.startsWith("ID3")) {
        const auto b = [&](int i) { return quint32(uchar(bytes[i])); };
        // The tag size in bytes 6–9 is syncsafe, 7 bits per byte, and the skip adds the 10-byte
        // header.
        bytes = bytes.mid(10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)));
    }
    // An ID3v1 tag is the last 128 bytes, starting with "TAG".
    if (bytes.size() > 128 && bytes.mid(bytes.size() - 128, 3) == "TAG")
        bytes.chop(128);
    return bytes;
}

bool mutagen(const QString &path, const QString &script)
{
    bool ok = false;
    // After -c and the script, the path becomes sys.argv[1].
    const QString out = run(QStringLiteral("/usr/bin/python3"), {"-c", script, path}, &ok);
    if (!ok)
        qWarning("mutagen: %s", qPrintable(out));
    return ok;
}

QString judge(const QString &before, const QString &after)
{
    bool ok = false;
    const QString out = run(QStringLiteral("/usr/bin/python3"),
                            {sourceDir() + QStringLiteral("/tests/songinfo/save_judge.py"), before, after}, &ok);
    // A failed run returns a prefixed message rather than the bare output, so the judge's failure
    // is never taken for its verdict.
    return ok ? out : QStringLiteral("the judge failed: ") + out;
}

} // namespace SaveFixtures
