/*
 * Fixture for order-list tests. A temporary folder holds a player root and a songs folder, and the
 * settings file points there. ChosenPlayer takes the player root before the OrderCapacity and
 * OrderList are built over the orders model, the bar and three labels. addLocal makes a real file
 * in songs/ plus a matching row in local; column and statuses read the orders model.
 */
#pragma once
#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"
#include "library/order/OrderCapacity.h"
#include "library/order/OrderList.h"
#include "device/ChosenPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary "player" root and song folder, a settings file, the order list with its
// displays, and a local list to add from.
class OrderTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    // Ends with "/" so names can be appended directly.
    QString player; // root, closing "/"
    SongListModel local{ListColumns::localColumns()};
    SongListModel orders{ListColumns::orderColumns()};
    ProgressBar bar;
    QLabel signReady, filesToUp, totalSize;
    // Declared before list, which is built from *capacity; members are destroyed in reverse order,
    // so capacity outlives list.
    std::unique_ptr<OrderCapacity> capacity;
    std::unique_ptr<OrderList> list;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        Settings::setFilePath(tmp.filePath(QStringLiteral("QuavermoorSet.ini")));
        SharedState::reset();
        ChosenPlayer::reset();
        QDir().mkpath(tmp.filePath(QStringLiteral("player")));
        QDir().mkpath(tmp.filePath(QStringLiteral("songs")));
        player = tmp.filePath(QStringLiteral("player")) + QLatin1Char('/');
        // The player is taken before capacity is built.
        ChosenPlayer::instance().take(player);
        ChosenPlayer::instance().setFigures(10000, 1000);
        // MusicTrans/RootDir is on in every order test unless the test turns it off.
        setFlag("MusicTrans", "RootDir", true);
        capacity = std::make_unique<OrderCapacity>(orders, OrderDisplays{&bar, &signReady, &filesToUp, &totalSize});
        list = std::make_unique<OrderList>(orders, *capacity);
    }
    void TearDown() override { Settings::setFilePath(QString()); }

    static SharedState &state() { return SharedState::instance(); }
    void setFlag(const char *section, const char *key, bool on)
    {
        Settings::write(QLatin1String(section), QLatin1String(key), on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void setText(const char *section, const char *key, const QString &value)
    {
        Settings::write(QLatin1String(section), QLatin1String(key), value);
    }
    // A file of size bytes under the temporary folder.
    QString makeFile(const QString &rel, qint64 size = 10) const
    {
        const QString p = tmp.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Unlike LibraryTest's makeFile, a failed resize fails the test.
        EXPECT_TRUE(f.resize(size));
        return p;
    }
    // A local row for a song file in "songs/" of the given size (the file is made too).
    int addLocal(const QString &name, qint64 size, const QString &title = QStringLiteral("T"),
                 const QString &artist = QStringLiteral("A"), const QString &folder = QStringLiteral("songs"))
    {
        const QString p = makeFile(folder + QLatin1Char('/') + name, size);
        SongRow cells(ListColumns::LocalCount);
        cells[ListColumns::LDirAndFile] = name;
        cells[ListColumns::LMusicName] = title;
        cells[ListColumns::LArtist] = artist;
        // LSize carries both text and number: a size of 2048 gives "2048 Bytes" with 2048.
        cells.set(ListColumns::LSize, QString::number(size) + QStringLiteral(" Bytes"), size);
        cells[ListColumns::LDirTemp] = p;
        cells.set(ListColumns::LSizeOri, QString::number(size), size);
        local.appendRows(QVector<SongRow>{cells});
        // Index of the new row.
        return local.count() - 1;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < orders.count(); ++i)
            out << orders.cell(i, c);
        return out;
    }
    QStringList statuses() const { return column(ListColumns::OOrderName); }
};
