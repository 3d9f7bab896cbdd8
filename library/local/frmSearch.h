#pragma once
#include <QDialog>

class CheckMark;
class QItemSelectionModel;
class QLineEdit;
class QPushButton;
class SongListModel;

// The search window of the local list: selects the rows that hold the keyword, or takes the
// others out of the list. Made anew for every opening, so each starts empty.
class frmSearch : public QDialog
{
    Q_OBJECT
public:
    frmSearch(SongListModel &model, QItemSelectionModel &selection, QWidget *parent = nullptr);

    // The search button.
    void search();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SongListModel &m_model;
    QItemSelectionModel &m_selection;
    QLineEdit *m_keyword;
    CheckMark *m_exact;
    CheckMark *m_remove;
};
