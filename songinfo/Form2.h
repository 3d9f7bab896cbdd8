#pragma once
#include "songinfo/SongInfoEditor.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SongListModel;
class TagLibrary;

// The song information editor: the tags and stream figures of one song of the local or the
// player list, and its six tags saved into the song file. Made anew for every opening.
class Form2 : public QDialog
{
    Q_OBJECT
public:
    explicit Form2(TagLibrary &tags, QWidget *parent = nullptr);

    // Fills the boxes from the row of the local list (fromLocalList) or of the player list.
    void fill(SongListModel &model, int row, bool fromLocalList);
    // The song of the player list lies on this player (SongInfoEditor::setPlayer).
    void setPlayer(const PlayerRoot &player) { m_editor.setPlayer(player); }

    // The buttons.
    void BtnReReadMusic_Click();
    void BtnSave_Click();

    // Txtinfo(index) for index 0 … 9 and 11; Txtinfo(10), the comment, is comment().
    QLineEdit *Txtinfo(int index) const;
    QPlainTextEdit *comment() const { return m_comment; }
    QLineEdit *TextCode() const { return m_code; }
    QLineEdit *TxtinfoMusicName() const { return m_path; }

private:
    void showTexts();
    void takeEdits();

    SongInfoEditor m_editor;
    QLineEdit *m_path;
    QLineEdit *m_boxes[12] = {};
    QPlainTextEdit *m_comment;
    QLineEdit *m_code;
};
