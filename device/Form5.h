#pragma once
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// The player-disk chooser: an explanation, the offered drives and the select button.
class Form5 : public QDialog
{
    Q_OBJECT
public:
    static const QString DesignCaption;
    static const QString NoDiskCaption;
    static const QString SeveralText; // start-up found several disks (design text)
    static const QString NotFoundText;
    static const QString SearchText;
    static const QString FoundText;

    explicit Form5(QWidget *parent = nullptr);

    void setInfoText(const QString &text);
    QString infoText() const;
    void setRoots(const QStringList &roots);
    QStringList roots() const;
    // The root of the selected row; empty when none is selected.
    QString selectedRoot() const;
    void setSelectEnabled(bool enabled);
    void setListEnabled(bool enabled);

signals:
    // The select button or a double-click on a row; root is empty when no row is selected.
    void selectRequested(const QString &root);

private:
    QLabel *m_info;
    QListWidget *m_list;
    QPushButton *m_select;
};
