#pragma once
#include <QObject>
#include <functional>

// The Delete key of the local list: Ctrl alone deletes the file, any other combination (none
// included) removes the row.
class LocalListKeyFilter : public QObject
{
    Q_OBJECT
public:
    LocalListKeyFilter(std::function<void()> deleteFile, std::function<void()> removeRow, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_deleteFile;
    std::function<void()> m_removeRow;
};
