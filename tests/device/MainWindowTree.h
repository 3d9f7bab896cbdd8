/*
 * Builds a bare window holding the labels, two progress bars, the info action and two song-list
 * views under the object names the device code looks up, and binds them as PlayerControls so that
 * code writes into them. The constructor first resets the shared state and the chosen-player
 * singleton, so every test starts with no player; the destructor unbinds the window. text and
 * setText let tests read and write controls by name.
 */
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
        figures.window = &window;
        // Each label pointer in figures gets a fresh label owned by the window; the pairs below
        // then give each one the name the device code expects.
        for (QPointer<QLabel> *label : {&figures.Labelallspace, &figures.Labelfree, &figures.Labelused, &figures.Labelcipan,
                                        &figures.Labelpanfu, &figures.lblInfo, &figures.lblInfo2, &figures.lblMBinMp3,
                                        &figures.Lbl_SignReady})
            *label = new QLabel(&window);
        const std::pair<QPointer<QLabel> &, const char *> names[] = {
            {figures.Labelallspace, "Labelallspace"}, {figures.Labelfree, "Labelfree"}, {figures.Labelused, "Labelused"},
            {figures.Labelcipan, "Labelcipan"}, {figures.Labelpanfu, "Labelpanfu"}, {figures.lblInfo, "lblInfo"},
            {figures.lblInfo2, "lblInfo2"}, {figures.lblMBinMp3, "lblMBinMp3"}, {figures.Lbl_SignReady, "Lbl_SignReady"}};
        for (const auto &[label, name] : names)
            label->setObjectName(QString::fromLatin1(name));
        capacity = new ProgressBar(&window);
        capacity->setObjectName(QStringLiteral("ProBarU"));
        // The capacity bar starts with the same text that ResetPlayerInfo writes back after a
        // reset.
        capacity->setTextStyle(3);
        capacity->setText(QStringLiteral("未设置可插拔磁盘"));
        match = new ProgressBar(&window);
        match->setObjectName(QStringLiteral("PBarToUp"));
        info = new QAction(&window);
        info->setObjectName(QStringLiteral("info"));
        figures.ProBarU = capacity;
        figures.PBarToUp = match;
        figures.info = info;
        order = addList("ListView2", ListColumns::orderColumns());
        player = addList("ListView3", ListColumns::playerColumns());
        // Binding comes last, once every pointer in figures has been set.
        PlayerControls::bindMain(figures);
    }
    ~MainWindowTree() { PlayerControls::unbindMain(&window); }

    // The text of a label or of the action "info".
    QString text(const char *name) const
    {
        const QString objectName = QString::fromLatin1(name);
        // Labels are searched first, then actions; a missing name yields a marker string, so an
        // expectation fails with the name shown instead of crashing.
        if (const auto *label = window.findChild<QLabel *>(objectName))
            return label->text();
        const auto *action = window.findChild<QAction *>(objectName);
        return action ? action->text() : QStringLiteral("<no control %1>").arg(objectName);
    }
    void setText(const char *name, const QString &text)
    {
        if (auto *label = window.findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(text);
    }
    const PlayerControls &controls() const { return figures; }

    PlayerControls figures;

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
