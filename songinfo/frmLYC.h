#pragma once
#include "songinfo/LyricsFinder.h"
#include "songinfo/LyricsFinderView.h"

#include <QDialog>

class FlatTextBox;
class LyricsLibrary;
class QLabel;
class QPushButton;
class QTreeWidget;
class SongListModel;
class XPContainer;

// The lyrics finder: searches the lyrics server for a player song and saves the chosen lyric
// beside it. A window without a frame, filled by its gradient panel. The lyrics library is
// started when it loads and stopped when it unloads.
class frmLYC : public QDialog, public LyricsFinderView
{
    Q_OBJECT
public:
    frmLYC(LyricsLibrary &library, QWidget *parent = nullptr);
    ~frmLYC() override;

    void setPlayerRow(SongListModel *model, int row, const PlayerRoot &player)
    {
        m_finder.setPlayerRow(model, row, player);
    }

    void btnSearch_Click();
    void btnDownload_Click(int index);

    FlatTextBox *TxtArtistName() const { return m_artist; }
    FlatTextBox *TxtMusicname() const { return m_title; }
    QTreeWidget *lsvLrc() const { return m_list; }
    QLabel *lblCount() const { return m_count; }
    XPContainer *ctnLRC() const { return m_container; }

    // LyricsFinderView
    void setSearchEnabled(bool on) override;
    void setDownloadEnabled(bool on) override;
    void setStatus(const QString &text) override;
    void clearRows() override;
    void addRows(const QList<LyricRow> &rows) override;
    int rowCount() const override;
    QString selectedNumber() const override;
    void unload() override;

protected:
    void done(int result) override;

private:
    LyricsLibrary &m_library;
    LyricsFinder m_finder;
    XPContainer *m_container;
    FlatTextBox *m_artist;
    FlatTextBox *m_title;
    QPushButton *m_search;
    QPushButton *m_download[2];
    QTreeWidget *m_list;
    QLabel *m_count;
    bool m_started = false;
};
