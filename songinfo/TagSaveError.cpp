/*
 * Turns the errno of a failed file step into a cause the user can act on, and builds the editor's
 * message for each cause, adding the names in m_what or the system's error text where one is held.
 */
#include "TagSaveError.h"
#include <cerrno>
#include <cstring>

// In writeTags this runs only after refusal() has found the file itself writable, so access errors
// are put down to the folder.
TagSaveError TagSaveError::fromErrno(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return {FolderNotWritable, err};
    case EROFS:
        return {ReadOnlyDisk, err};
    case ENOSPC:
    case EDQUOT:
        return {DiskFull, err};
    default:
        return {Other, err};
    }
}

QString TagSaveError::text() const
{
    const QString head = QStringLiteral("无法保存对歌曲文件的修改");
    switch (m_cause) {
    case None:
        return QString();
    case NotASong:
        return head + QStringLiteral(",文件不存在或不是可以读取的歌曲。");
    case ReadOnlyFile:
        return head + QStringLiteral(",请确认其未被设置为只读或文件未被使用。");
    case FolderNotWritable:
        return head + QStringLiteral(",歌曲所在的文件夹不允许写入。");
    case ReadOnlyDisk:
        return head + QStringLiteral(",歌曲所在的磁盘是只读的。");
    case DiskFull:
        return head + QStringLiteral(",磁盘空间不足。");
    case WouldLose:
        return head + QStringLiteral(",保存会丢失或改动您没有修改的内容:") + m_what.join(QStringLiteral("、"))
               + QStringLiteral("。歌曲文件保持原样。");
    case Unreadable:
        return head + QStringLiteral(",歌曲的") + m_what.join(QStringLiteral("、"))
               + QStringLiteral("标签中有无法完整读取的部分,保存会丢失其中的内容。歌曲文件保持原样。");
    case Other:
        break;
    }
    // Other with no errno covers a save that failed without a system error, such as a TagLib save
    // that returned false.
    if (m_errno == 0)
        return head + QStringLiteral(",歌曲的标签无法写入。");
    return head + QStringLiteral(":") + QString::fromLocal8Bit(std::strerror(m_errno));
}
