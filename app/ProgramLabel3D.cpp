/*
 * Creates a Label3D with the given name and geometry. Its font, two fixed colour codes and caption
 * are put into a PropertyBag and handed to ReadProperties.
 */
#include "app/ProgramLabel3D.h"
#include "core/Fonts.h"
#include "controls/Label3D.h"
#include "controls/PropertyBag.h"

Label3D *createProgramLabel3D(QWidget *parent, const QString &name, const QRect &geometry, const QString &caption)
{
    auto *label = new Label3D(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    PropertyBag bag;
    bag.set(QStringLiteral("Font"), SongFont(9));
    bag.set(QStringLiteral("ForeColor1"), 0x8000000Eu);
    bag.set(QStringLiteral("ForeColor2"), 0x80000012u);
    bag.set(QStringLiteral("Caption"), caption);
    label->ReadProperties(bag);
    return label;
}
