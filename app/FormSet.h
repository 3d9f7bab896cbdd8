#pragma once
#include "app/FormSetLogic.h"

#include <QDialog>

class CheckMark;
class ProgressBar;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

// The settings dialog "设置与配置": five pages of settings, saved by "确定". The widgets show
// and forward; FormSetLogic reads, keeps and writes the values.
class FormSet : public QDialog
{
    Q_OBJECT
public:
    // mainWindow owns the dialog; its label Labelpanfu tells whether a player was forgotten.
    explicit FormSet(QWidget *mainWindow = nullptr);

    FormSetLogic &logic() { return m_logic; }
    QTabBar *TabStrip1() const { return m_tabs; }
    // The index of the Picture1 page in front.
    int frontPage() const { return m_front; }
    QWidget *page(int index) const { return m_pages[index]; }

    // The design's handlers; the buttons and the tab strip call them.
    void TabStrip1Click();
    void isButton1Click();
    void cmdBrowseClick();
    void cmdSelfdirClick();
    void Command4Click();
    void Command5Click();
    void Command7Click();
    void LabelcolorClick(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPage0();
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void buildPage4();
    void formLoad();
    void showPage(int index);
    // The logic's values into the controls, and the user's edits back.
    void showValues();
    void showColours();
    void takeValues();

    FormSetLogic m_logic;
    QTabBar *m_tabs;
    QWidget *m_pages[5] = {};
    int m_front = -1;
    QCheckBox *m_musicSupport[FormSetLogic::KindCount] = {};
    QCheckBox *m_columns[FormSetLogic::ColumnCount] = {};
    QCheckBox *m_grid = nullptr;
    QLabel *m_swatch[2] = {};
    QLabel *m_swatchValue[2] = {};
    CheckMark *m_lyrics = nullptr;
    QCheckBox *m_musicDir = nullptr;
    QCheckBox *m_lrcDirSet = nullptr;
    QLineEdit *m_lyricsDir = nullptr;
    ProgressBar *m_preview = nullptr;
    CheckMark *m_delLrc = nullptr;
    CheckMark *m_musicDirExist = nullptr;
    QRadioButton *m_option[2] = {};
    QButtonGroup *m_options = nullptr;
    QLineEdit *m_selfDir = nullptr;
    QPushButton *m_cmdSelfdir = nullptr;
    CheckMark *m_noSubDir = nullptr;
    CheckMark *m_musicPlay = nullptr;
};
