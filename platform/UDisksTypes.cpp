/*
 * Registers the D-Bus marshalling of the udisks2 object-map types, and of byte-array lists, once
 * per process however often it is called.
 */
#include "platform/UDisksTypes.h"

#include <QDBusMetaType>

namespace UDisksTypes {

void registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<UDisksInterfaces>();
        qDBusRegisterMetaType<UDisksObjects>();
        qDBusRegisterMetaType<QByteArrayList>();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace UDisksTypes
