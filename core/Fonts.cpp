/*
 * Looks up the first installed of four Song-style families once per run and caches it. Returns
 * that family, or the default font, at the requested point size.
 */
#include "core/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

QFont SongFont(int pointSize)
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *f : {"AR PL UMing CN", "AR PL SungtiL GB", "Noto Serif CJK SC", "WenQuanYi Micro Hei"})
            if (installed.contains(QString::fromLatin1(f)))
                return QString::fromLatin1(f);
        return QString();
    }();
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPointSize(pointSize);
    return font;
}
