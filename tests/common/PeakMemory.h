#pragma once
#include <QFile>
#include <QList>

// The process's memory figures of /proc/self/status.

// A field such as "VmRSS:" or "VmHWM:" (the peak), in KiB; -1 where it cannot be read.
inline long long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak back to the present size; false where the system does not let it.
inline bool resetPeakMemory()
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    return reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
}
