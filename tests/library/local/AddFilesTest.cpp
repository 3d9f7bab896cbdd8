#include "LibraryTestSupport.h"
#include "RawNames.h"

#include <QCoreApplication>

using namespace ListColumns;

class AddFiles : public LibraryTest
{
};

TEST_F(AddFiles, AsksWithTitleFiltersAndProgramFolder)
{
    library->MNU_OPEN();
    ASSERT_EQ(host.scripted.asked.size(), 1);
    const auto &asked = host.scripted.asked[0];
    EXPECT_EQ(asked.title, QStringLiteral("选择文件 - Quavermoor"));
    EXPECT_EQ(asked.folder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(asked.filters,
              (QStringList{"mp3音乐文件(*.mp3)", "Windows Media Player音频文件(*.wma)", "无损音频压缩文件(*.FLAC)",
                           "波形音频文件(*.wav)", "无损压缩音频(*.ape)", "高级音频编码(*.AAC)", "OGG Vobis(*.ogg)"}));
    EXPECT_EQ(host.countText, QStringLiteral("共 0 个。")); // cancelled: the label is still written
}

TEST_F(AddFiles, EveryChosenFileGivesOneRowInTheDialogsOrder)
{
    QStringList chosen;
    for (int i = 0; i < 150; ++i) // more than the old fixed count of 99
        chosen << makeFile(QStringLiteral("pick/%1.mp3").arg(149 - i, 3, 10, QLatin1Char('0')));
    chosen << path(QStringLiteral("pick/typed-not-there.mp3"));
    host.scripted.fileLists.push_back(chosen);
    library->MNU_OPEN();
    ASSERT_EQ(model.count(), 151);
    EXPECT_EQ(column(LDirTemp), chosen);
    EXPECT_EQ(model.cell(0, LDirAndFile), QStringLiteral("149.mp3"));
    EXPECT_EQ(model.cell(0, LFileType), QString());
    EXPECT_EQ(model.cell(0, LMusicName), QStringLiteral("T-149"));
    EXPECT_EQ(model.icon(0), 2);
    EXPECT_EQ(model.cell(150, LSize), QString()); // a typed name of no file
    EXPECT_EQ(model.cell(150, LSizeOri), QString());
    EXPECT_EQ(host.countText, QStringLiteral("共 151 个。"));
    EXPECT_TRUE(host.splashes.isEmpty());
}

// The dialog hands a GBK name over with its bytes replaced: that path leads nowhere, so it gets
// no row and is named in one message; a typed name of no file is still a row.
TEST_F(AddFiles, ANameThatIsNotUtf8IsLeftOutAndNamed)
{
    RawNames raw(path(QStringLiteral("pick")));
    const QString good = makeFile(QStringLiteral("pick/好.mp3"));
    const QString lossy = QFile::decodeName(raw.file("\xb8\xe8\xc7\xfa.mp3"));
    ASSERT_TRUE(lossy.contains(QChar::ReplacementCharacter));
    const QString typed = path(QStringLiteral("pick/typed-not-there.mp3"));
    host.scripted.fileLists.push_back({good, lossy, typed});
    library->MNU_OPEN();
    EXPECT_EQ(column(LDirTemp), (QStringList{good, typed}));
    EXPECT_EQ(host.countText, QStringLiteral("共 2 个。"));
    ASSERT_EQ(host.scripted.messages.size(), 1);
    EXPECT_TRUE(host.scripted.messages.first().contains(QStringLiteral("以下 1 首歌曲")));
    EXPECT_TRUE(host.scripted.messages.first().contains(lossy));
}
