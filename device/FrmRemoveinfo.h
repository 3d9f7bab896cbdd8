#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The remove dialog: lists the removable drives; its button releases the program's own open
// files on the chosen drive and ejects it. The window answers while the ejection is asked for,
// and stays open (it cannot be closed) until the answer has come.
class FrmRemoveinfo : public QDialog
{
    Q_OBJECT
public:
    explicit FrmRemoveinfo(QWidget *parent = nullptr);

    // The two steps of the button, replaceable by tests. The ejection tells done whether the
    // drive was taken away, from the event loop.
    std::function<bool(const QString &driveText)> unlock;
    std::function<void(const QString &root, std::function<void(bool ejected)> done)> eject;

    void unlockAndEject();
    bool isEjecting() const { return m_ejecting; }

    void reject() override;

private:
    void FillRemovableDriveList();

    QListWidget *m_list;
    QPushButton *m_button;
    QLabel *m_info;
    bool m_ejecting = false;
};
