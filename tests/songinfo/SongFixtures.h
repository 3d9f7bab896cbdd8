#pragma once
#include "songinfo/SongInfo.h"
#include <QMultiMap>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// The committed songs of the eight kinds, what their tags hold and their real figures.
struct SongFixture
{
    const char *file;
    SongInfo expected; // bitRate and durationMs are approximate
};

const std::vector<SongFixture> &songFixtures();

// A copy of a fixture in dir under a Chinese name with the fixture's extension.
QString copyFixture(const QTemporaryDir &dir, const QString &fixture, const QString &stem = QStringLiteral("歌曲"));

// Number of audio samples (per channel) that FFmpeg decodes from the file; -1 when it cannot.
long long decodedSamples(const QString &path);

// Runs ffmpeg with the arguments (after -nostdin -y); true when it made its output.
bool runFfmpeg(const QStringList &arguments);
// The texts FFmpeg reads from the file, each key in lower case with all its values.
QMultiMap<QString, QString> ffmpegTags(const QString &path);

QByteArray fileBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

// Test names and failure messages show the file, not the bytes of the record.
inline void PrintTo(const SongFixture &fixture, std::ostream *os) { *os << fixture.file; }

// A test with the tag library started and an empty temporary folder.
class SongFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    QTemporaryDir dir;
};
