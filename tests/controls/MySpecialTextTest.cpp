/*
 * Tests a control made of a caption label and a line-edit field. It checks how reading and writing
 * a property bag treats the caption and the text against their stored defaults, that resizing
 * never moves the two child widgets, and that both fit their fonts. A fresh control starts with
 * design texts. Reading even an empty bag replaces the caption with a stored default that differs
 * from the design one, so a newly placed control always writes its caption.
 */
#include "core/Twips.h"
#include "controls/MySpecialText.h"
#include "controls/PropertyBag.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(MySpecialText, AbsentNamesGiveTheStoredDefaultsNotTheDesignTexts)
{
    MySpecialText t;
    // These design values hold only until properties are read.
    EXPECT_EQ(t.Caption(), QStringLiteral("输入的信息"));
    EXPECT_EQ(t.Text(), QStringLiteral("Text"));
    PropertyBag bag;
    t.ReadProperties(bag);
    // The bag records every name asked for, in order, even when it holds none of them.
    EXPECT_EQ(bag.readOrder(), (QStringList{"Caption", "Text"}));
    EXPECT_EQ(t.Caption(), QStringLiteral("输入的文字"));
    EXPECT_EQ(t.Text(), QStringLiteral("Text"));
}

TEST(MySpecialText, SavingStoresOnlyWhatDiffersFromTheStoredDefaults)
{
    // A text equal to the stored default "Text" is not written, so only the caption is stored; an
    // empty text differs from that default and is stored as well.
    struct Case { QString text; QStringList stored; } cases[] = {
        {QStringLiteral("Text"), {"Caption"}},
        {QString(), {"Caption", "Text"}},
    };
    for (const Case &k : cases) {
        MySpecialText t; // newly placed: the design caption, which is not the stored default
        t.setText(k.text);
        PropertyBag bag;
        t.WriteProperties(bag);
        EXPECT_EQ(bag.writeOrder(), (QStringList{"Caption", "Text"}));
        EXPECT_EQ(bag.names(), k.stored);
        EXPECT_EQ(bag.value(QStringLiteral("Caption")).toString(), QStringLiteral("输入的信息"));
        if (k.stored.contains(QStringLiteral("Text"))) {
            EXPECT_EQ(bag.value(QStringLiteral("Text")).toString(), k.text);
        }
        // The text must read back the same whether it was stored or came from the stored default.
        MySpecialText back;
        back.ReadProperties(bag);
        EXPECT_EQ(back.Text(), k.text);
    }
}

TEST(MySpecialText, ResizingLeavesTheConstituentsWhereTheyAre)
{
    MySpecialText t;
    const QRect field = t.Text1()->geometry();
    const QRect caption = t.Label1()->geometry();
    // The field's design rectangle is given in twips and turned into pixels by Twips::rect.
    EXPECT_EQ(field, Twips::rect(960, 30, 2340, 210));
    t.resize(Twips::toPx(2000), t.height());
    EXPECT_EQ(t.Text1()->geometry(), field);
    EXPECT_EQ(t.Label1()->geometry(), caption);
    EXPECT_GT(field.right(), t.width()); // cut off at the control's edge
    EXPECT_EQ(t.Text1()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // The underline is drawn below the field at its design place.
    t.resize(Twips::toPx(3600), t.height());
    // The control is widened to 3600 twips first so that the sampled point, 2000 twips across and
    // 240 down, lies on the visible underline.
    const QImage shown = t.grab().toImage();
    const QColor line = shown.pixelColor(Twips::toPx(2000), Twips::toPx(240));
    EXPECT_EQ(line, t.palette().color(QPalette::Text));
}

TEST(MySpecialText, CaptionAndTextAreShownWhole)
{
    MySpecialText t;
    t.show();
    EXPECT_LE(t.Label1()->fontMetrics().horizontalAdvance(t.Caption()), t.Label1()->width());
    EXPECT_LE(t.Label1()->fontMetrics().height(), t.Label1()->height());
    EXPECT_LE(t.Text1()->fontMetrics().height(), t.Text1()->height());
    // The picture is saved, scaled to three times its size, only when QM_SHOT_DIR is set;
    // otherwise nothing is written.
    const QString dir = qEnvironmentVariable("QM_SHOT_DIR");
    if (!dir.isEmpty())
        t.grab().scaled(t.size() * 3).save(dir + QStringLiteral("/MySpecialText.png"));
}
