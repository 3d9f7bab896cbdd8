// udev's database entry of a block device; labels come from the disk and may hold any bytes.
#include "FuzzSupport.h"
#include "platform/UdevProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHash<QString, QString> properties = UdevProperties::parse(text);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        FuzzSupport::check(!it.key().isEmpty() && !it.key().contains(QLatin1Char('=')), "a property without a name");
        FuzzSupport::check(!it.key().contains(QLatin1Char('\n')) && !it.value().contains(QLatin1Char('\n')),
                           "a property holds a line break");
        UdevProperties::decodeEncoded(it.value());
    }
    UdevProperties::decodeEncoded(QString::fromUtf8(text));
    return 0;
}
