#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class Label3D;

// The yes/no window for deleting a file. It sees every key before its controls: Enter is
// yes wherever the focus is, Esc is no; the close box is no too.
class frmShowMsg : public QDialog
{
    Q_OBJECT
public:
    explicit frmShowMsg(QWidget *parent = nullptr);

    void setQuestion(const QString &question, const QString &fileText);
    bool answer() const { return m_answer; }

    QPushButton *isButYes() const { return m_yes; }
    QPushButton *isButNo() const { return m_no; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void answerWith(bool yes);

    QLabel *m_tip;
    Label3D *m_file;
    QPushButton *m_yes;
    QPushButton *m_no;
    bool m_answer = false;
};
