#pragma once
#include <QRect>
#include <QString>

class Label3D;
class QWidget;

// A shadowed label as the program's windows design it: 宋体 9 pt, the back copy in the
// highlight text colour below and right of the front copy in the button text colour.
Label3D *createProgramLabel3D(QWidget *parent, const QString &name, const QRect &geometry, const QString &caption);
