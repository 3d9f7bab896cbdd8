#pragma once
#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

// Every caption of a window is shown whole: no label, button or group title is cut off, and no
// two labels of the same parent overlap. When QM_SHOT_DIR is set, the window is also saved
// there as a picture to look at.
inline void expectTextsFit(QWidget &window, const QString &shotName)
{
    window.show();
    window.grab(); // lays everything out
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QRect room = label->contentsRect();
        if (label->wordWrap())
            EXPECT_LE(label->heightForWidth(room.width()), room.height()) << label->text().toStdString();
        else
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), room.width()) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().height(), room.height()) << label->text().toStdString();
        for (QLabel *other : label->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (other != label && other->isVisibleTo(&window) && !other->text().isEmpty()) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << label->text().toStdString() << " / " << other->text().toStdString();
            }
        }
    }
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
    for (QGroupBox *group : window.findChildren<QGroupBox *>())
        EXPECT_LE(group->minimumSizeHint().width(), group->width()) << group->title().toStdString();
    const QString dir = qEnvironmentVariable("QM_SHOT_DIR");
    if (!dir.isEmpty())
        window.grab().save(dir + QLatin1Char('/') + shotName);
}
