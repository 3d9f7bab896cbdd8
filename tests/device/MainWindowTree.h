#pragma once
// The main window's controls that the device subsystem writes, with their objectNames, in a
// small widget tree of their own.
#include "core/ListColumns.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerControls.h"

#include <QAction>
#include <QLabel>
#include <QTreeView>
#include <QWidget>

struct MainWindowTree
{
    QWidget window;
    ProgressBar *capacity;
    ProgressBar *match;
    QAction *info;
    SongListModel *order;
    SongListModel *player;

    MainWindowTree()
    {
        SharedState::reset();
        ChosenPlayer::reset();
        for (const char *name : {"Labelallspace", "Labelfree", "Labelused", "Labelcipan", "Labelpanfu", "lblInfo",
                                 "lblInfo2", "lblMBinMp3", "Lbl_SignReady"})
            (new QLabel(&window))->setObjectName(QString::fromLatin1(name));
        capacity = new ProgressBar(&window);
        capacity->setObjectName(QStringLiteral("ProBarU"));
        capacity->setTextStyle(3);
        capacity->setText(QStringLiteral("未设置可插拔磁盘"));
        match = new ProgressBar(&window);
        match->setObjectName(QStringLiteral("PBarToUp"));
        info = new QAction(&window);
        info->setObjectName(QStringLiteral("info"));
        order = addList("ListView2", ListColumns::orderColumns());
        player = addList("ListView3", ListColumns::playerColumns());
        PlayerControls::bindMain(&window);
    }
    ~MainWindowTree() { PlayerControls::bindMain(nullptr); }

    QString text(const char *name) const { return PlayerControls(const_cast<QWidget *>(&window)).text(name); }
    PlayerControls controls() { return PlayerControls(&window); }

private:
    SongListModel *addList(const char *name, QVector<ListColumn> columns)
    {
        auto *view = new QTreeView(&window);
        view->setObjectName(QString::fromLatin1(name));
        auto *model = new SongListModel(std::move(columns), view);
        view->setModel(model);
        return model;
    }
};
