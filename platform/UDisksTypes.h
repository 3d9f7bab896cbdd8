#pragma once
#include <QByteArrayList>
#include <QDBusObjectPath>
#include <QMap>
#include <QMetaType>
#include <QVariantMap>

// The answer of udisks2's GetManagedObjects: object → interface → property → value.
using UDisksInterfaces = QMap<QString, QVariantMap>;
using UDisksObjects = QMap<QDBusObjectPath, UDisksInterfaces>;
Q_DECLARE_METATYPE(UDisksInterfaces)
Q_DECLARE_METATYPE(UDisksObjects)

namespace UDisksTypes {
void registerTypes();
}
