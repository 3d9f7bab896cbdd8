#pragma once
#include <QHash>
#include <QString>

// The properties udev keeps for a block device in its database (/run/udev/data/b<major>:<minor>).
namespace UdevProperties {

// Empty when the file is missing or unreadable.
QHash<QString, QString> forDevice(const QString &devNumber);
QHash<QString, QString> parse(const QByteArray &text);
// Undoes udev's "\x20" escapes of the *_ENC values, giving the bytes as the device holds them.
QByteArray decodeEncoded(const QString &value);

} // namespace UdevProperties
