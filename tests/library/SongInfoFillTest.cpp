#include "LibraryTestSupport.h"
#include "library/SongInfoFill.h"

#include <atomic>
#include <utime.h>

using namespace ListColumns;

namespace {
// A reader that counts the files it opens and gives each file its own figures.
struct CountingReader
{
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    int sampleRate = 44100;
    int bitRate = 128;
    SongInfo operator()(const QString &path) const
    {
        ++*reads;
        SongInfo f = factsFromName(path);
        f.sampleRate = sampleRate;
        f.bitRate = bitRate;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            f.album = QString::fromUtf8(file.read(16));
        return f;
    }
};

void addRow(SongListModel &model, const QString &name, const QString &path)
{
    QVector<QString> row(LocalCount);
    row[LDirAndFile] = name;
    row[LDirTemp] = path;
    model.appendRows({row}, 2);
}
} // namespace

class FillSongInfo : public LibraryTest
{
};

TEST_F(FillSongInfo, FigureTexts)
{
    const struct { int rate, kbps; const char *rateText, *kbpsText; } cases[] = {
        {44100, 128, "44KHz", "128Kbps"}, {48000, 320, "48KHz", "320Kbps"},
        {11025, 64, "11KHz", "64Kbps"}, {22050, 0, "22KHz", "0Kbps"},
    };
    const QString song = makeFile(QStringLiteral("a.mp3"), 1536);
    for (const auto &c : cases) {
        SongListModel m(localColumns());
        addRow(m, QStringLiteral("a.mp3"), song);
        CountingReader reader;
        reader.sampleRate = c.rate;
        reader.bitRate = c.kbps;
        SongInfoFill fill(reader);
        fill.FillSongInfo(m, SongInfoFill::Form::Files);
        EXPECT_EQ(m.cell(0, LCaiyang), QLatin1String(c.rateText));
        EXPECT_EQ(m.cell(0, LKbps), QLatin1String(c.kbpsText));
        EXPECT_EQ(m.cell(0, LLastfor), QStringLiteral("01:01"));
        EXPECT_EQ(m.cell(0, LSize), QStringLiteral("1.50 KB"));
        EXPECT_EQ(m.cell(0, LSizeOri), QStringLiteral("1536"));
        EXPECT_EQ(m.cell(0, LMusicName), QStringLiteral("T-a"));
        EXPECT_EQ(m.cell(0, LYear), QStringLiteral("2001"));
    }
}

TEST_F(FillSongInfo, UnchangedFilesAreNotOpenedAgainChangedOnesAre)
{
    const QString a = makeFile(QStringLiteral("a.mp3"));
    const QString b = makeFile(QStringLiteral("b.mp3"));
    const QString c = makeFile(QStringLiteral("c.mp3"));
    for (const QString &p : {a, b, c})
        addRow(model, QFileInfo(p).fileName(), p);
    CountingReader reader;
    SongInfoFill fill(reader);
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    EXPECT_EQ(*reader.reads, 3);
    const QStringList firstAlbums = column(LAlbum);

    // b keeps its size but gets a new time, c a new size
    QFile fb(b);
    ASSERT_TRUE(fb.open(QIODevice::ReadWrite));
    fb.write("changed-b");
    fb.close();
    utimbuf times{1000000000, 1000000000};
    ::utime(QFile::encodeName(b).constData(), &times);
    QFile fc(c);
    ASSERT_TRUE(fc.open(QIODevice::Append));
    fc.write("more");
    fc.close();
    model.setCell(0, LMusicName, QStringLiteral("edited in the row"));

    *reader.reads = 0;
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    EXPECT_EQ(*reader.reads, 2);
    EXPECT_EQ(fill.lastReads(), 2);
    EXPECT_EQ(model.cell(0, LMusicName), QStringLiteral("T-a")); // the texts of the file, not of the row
    EXPECT_EQ(model.cell(0, LAlbum), firstAlbums[0]);
    EXPECT_TRUE(model.cell(1, LAlbum).startsWith(QStringLiteral("changed-b")));
    EXPECT_EQ(model.cell(2, LSizeOri), QStringLiteral("104"));
}

TEST_F(FillSongInfo, KindColumnOnlyInTheListFilePass)
{
    addRow(model, QStringLiteral("x.flac"), makeFile(QStringLiteral("x.flac")));
    addRow(model, QStringLiteral("y.ra"), makeFile(QStringLiteral("y.ra")));
    SongInfoFill fill(factsFromName);
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    fill.FillSongInfo(model, SongInfoFill::Form::Files);
    EXPECT_EQ(column(LFileType), (QStringList{"", ""}));
    fill.FillSongInfo(model, SongInfoFill::Form::ListFile);
    EXPECT_EQ(column(LFileType), (QStringList{"FLAC", "Y.RA"}));
}

TEST_F(FillSongInfo, DeletedFileKeepsItsSizeTextsThroughTheNextAdd)
{
    makeFile(QStringLiteral("root/a.mp3"), 2000);
    makeFile(QStringLiteral("root/b.mp3"), 3000);
    onlyKinds({"TypeMp3"});
    addFolder(path(QStringLiteral("root")));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("root/a.mp3"))));
    makeFile(QStringLiteral("more/c.mp3"));
    addFolder(path(QStringLiteral("more")));
    ASSERT_EQ(model.count(), 3);
    EXPECT_EQ(model.cell(0, LSize), QStringLiteral("1.95 KB"));
    EXPECT_EQ(model.cell(0, LSizeOri), QStringLiteral("2000"));
    // what the readers give for a file they cannot open
    EXPECT_EQ(model.cell(0, LMusicName), QString());
    EXPECT_EQ(model.cell(0, LKbps), QStringLiteral("0Kbps"));
    EXPECT_EQ(model.cell(0, LCaiyang), QStringLiteral("0KHz"));
    EXPECT_EQ(model.cell(0, LLastfor), QStringLiteral("00:00"));
    EXPECT_EQ(model.cell(1, LMusicName), QStringLiteral("T-b"));
    EXPECT_EQ(model.cell(2, LMusicName), QStringLiteral("T-c"));
}

TEST_F(FillSongInfo, ManyRowsEachGetTheirOwnFileAndDuplicatesAreBothFilled)
{
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("s%1.mp3").arg(i);
        const QString p = makeFile(name, 1000 + i);
        addRow(model, name, p);
        if (i % 100 == 0)
            addRow(model, name, p);
    }
    CountingReader reader;
    SongInfoFill fill(reader);
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    for (int i = 0; i < model.count(); ++i) {
        const QString base = QFileInfo(model.cell(i, LDirAndFile)).completeBaseName();
        ASSERT_EQ(model.cell(i, LMusicName), QStringLiteral("T-") + base) << i;
        ASSERT_EQ(model.cell(i, LSizeOri), QString::number(1000 + base.mid(1).toInt())) << i;
    }
    EXPECT_EQ(model.count(), 303);
}
