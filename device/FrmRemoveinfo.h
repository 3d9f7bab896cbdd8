#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The remove dialog: lists the removable drives; its button releases the program's own open
// files on the chosen drive and ejects it.
class FrmRemoveinfo : public QDialog
{
    Q_OBJECT
public:
    explicit FrmRemoveinfo(QWidget *parent = nullptr);

    // The two steps of the button, replaceable by tests.
    std::function<bool(const QString &driveText)> unlock;
    std::function<bool(const QString &root)> eject;

    void unlockAndEject();

private:
    void FillRemovableDriveList();

    QListWidget *m_list;
    QPushButton *m_button;
    QLabel *m_info;
};
