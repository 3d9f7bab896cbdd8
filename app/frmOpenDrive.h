#pragma once
#include <QDialog>
#include <optional>

class QFileSystemModel;
class QPushButton;
class QTreeView;

// The destination-folder chooser: a tree of the folders under the player drive. Its choice
// (with a closing "/") is handed back through result(); the caller puts it into its box.
class frmOpenDrive : public QDialog
{
    Q_OBJECT
public:
    // settingsDialog places the window and owns it; mainWindow places it while that is hidden.
    frmOpenDrive(QWidget *settingsDialog, QWidget *mainWindow, const QString &rootFolder);

    QTreeView *DIR() const { return m_tree; }
    QFileSystemModel *model() const { return m_model; }
    // The tree's root folder, as given.
    QString rootFolder() const { return m_root; }
    // The full path of the folder selected in the tree; empty when none is.
    QString selectedFolder() const;
    // Set by "选  择"; none after "取  消" or the close box.
    std::optional<QString> result() const { return m_result; }

    void isButtonoKClick();

private:
    QString m_root;
    QFileSystemModel *m_model;
    QTreeView *m_tree;
    QPushButton *m_ok;
    std::optional<QString> m_result;
};
