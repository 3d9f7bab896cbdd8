/*
 * Tests the check-box control through its pictures and its caption. A click on the picture turns
 * the value over according to which picture was showing. A click on the caption, or Space, sets 1
 * to 0 and any other value to 1. Click is raised before the value changes. Further tests cover its
 * fixed height, its stored properties and which setters report a change.
 */
#include "controls/CheckMark.h"
#include "controls/PropertyBag.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// On a control 200 pixels wide the caption takes the width from 18 pixels (270 twips) on, so x=8
// falls on the picture and x=60 on the caption.
const QPoint kPicture(8, 8);
const QPoint kCaption(60, 8);

struct ClickLog
{
    QVector<int> checkedAtClick;
};

void watch(CheckMark &c, ClickLog &log)
{
    // Each Click records Checked() as it is when raised, which is the value before the change. Two
    // picture clicks from 0 log 0 and then 1.
    QObject::connect(&c, &CheckMark::Click, [&] { log.checkedAtClick.append(c.Checked()); });
}

bool onShown(CheckMark &c)
{
    // True when the child label Image1(1) is visible, the picture that goes with the value 1.
    return !c.findChild<QLabel *>(QStringLiteral("Image1(1)"))->isHidden();
}
} // namespace

TEST(CheckMark, PictureClickRaisesClickBeforeTurningOver)
{
    CheckMark c;
    c.resize(200, 17);
    c.setChecked(0);
    ClickLog log;
    watch(c, log);
    QTest::mouseClick(&c, Qt::LeftButton, {}, kPicture);
    EXPECT_EQ(c.Checked(), 1);
    EXPECT_TRUE(onShown(c));
    QTest::mouseClick(&c, Qt::LeftButton, {}, kPicture);
    EXPECT_EQ(c.Checked(), 0);
    EXPECT_FALSE(onShown(c));
    EXPECT_EQ(log.checkedAtClick, (QVector<int>{0, 1}));
}

TEST(CheckMark, OtherValuesLeaveThePicturesAndClicksFollowTheRules)
{
    // Setting 5 after 0 or 1 leaves that value's picture showing, so each case starts from 5 with
    // a known picture. Afterwards the picture shown matches whether the value became 1.
    struct Case { QPoint at; bool onShownBefore; int expected; } cases[] = {
        {kCaption, false, 1}, {kCaption, true, 1}, // any value but 1 turns on from the caption
        {kPicture, false, 1}, {kPicture, true, 0}, // the picture goes by which one was showing
    };
    for (const Case &k : cases) {
        CheckMark c;
        c.resize(200, 17);
        c.setChecked(k.onShownBefore ? 1 : 0);
        c.setChecked(5);
        EXPECT_EQ(onShown(c), k.onShownBefore);
        QTest::mouseClick(&c, Qt::LeftButton, {}, k.at);
        EXPECT_EQ(c.Checked(), k.expected);
        EXPECT_EQ(onShown(c), k.expected == 1);
    }
}

TEST(CheckMark, CaptionClickTurnsOffFromOne)
{
    CheckMark c;
    c.resize(200, 17);
    c.setChecked(1);
    ClickLog log;
    watch(c, log);
    QTest::mouseClick(&c, Qt::LeftButton, {}, kCaption);
    EXPECT_EQ(c.Checked(), 0);
    EXPECT_FALSE(onShown(c));
    EXPECT_EQ(log.checkedAtClick, QVector<int>{1});
}

TEST(CheckMark, NewControlShowsOnPictureUntilAssigned)
{
    CheckMark c;
    // A control never assigned reads 0 yet shows the picture for 1. Reading an empty bag, as in
    // StoredProperties, hides that picture.
    EXPECT_EQ(c.Checked(), 0);
    EXPECT_TRUE(onShown(c));
}

TEST(CheckMark, ResizeKeepsHeightAndGivesCaptionTheRest)
{
    CheckMark c;
    c.show();
    c.resize(200, 67); // 3000 × 1000 twips
    EXPECT_EQ(c.height(), 17);
    // 200 pixels make 3000 twips, and the caption gets 2730 of them, leaving 270 for the picture.
    // The height returns to 17 pixels whatever was asked.
    EXPECT_EQ(c.findChild<QLabel *>(QStringLiteral("Label1"))->width() * 15, 2730);
    c.resize(10, 17); // narrower than the caption's left edge
    EXPECT_EQ(c.findChild<QLabel *>(QStringLiteral("Label1"))->width(), 0);
}

TEST(CheckMark, StoredProperties)
{
    CheckMark c;
    PropertyBag empty;
    // An empty bag is still asked for both names in this order, and the defaults then apply: 0,
    // the picture hidden and the caption "Check Box".
    c.ReadProperties(empty);
    EXPECT_EQ(empty.readOrder(), (QStringList{"Checked", "Caption"}));
    EXPECT_EQ(c.Checked(), 0);
    EXPECT_FALSE(onShown(c));
    EXPECT_EQ(c.Caption(), QStringLiteral("Check Box"));
    PropertyBag written;
    c.WriteProperties(written);
    EXPECT_EQ(written.writeOrder(), (QStringList{"Checked", "Caption"}));
    // Default values are asked for in order but none of them is stored.
    EXPECT_TRUE(written.names().isEmpty());

    PropertyBag designed;
    designed.set(QStringLiteral("Checked"), 1);
    designed.set(QStringLiteral("Caption"), QStringLiteral("精确查找关键字"));
    c.ReadProperties(designed);
    EXPECT_TRUE(onShown(c));
    PropertyBag saved;
    c.WriteProperties(saved);
    EXPECT_EQ(saved.value(QStringLiteral("Checked")).toInt(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("Caption")).toString(), QStringLiteral("精确查找关键字"));
}

TEST(CheckMark, CaptionSetterTellsTheWindowButCheckedDoesNot)
{
    CheckMark c;
    QStringList changed;
    QObject::connect(&c, &CheckMark::PropertyChanged, [&](const QString &n) { changed << n; });
    c.setChecked(1);
    c.setCaption(QStringLiteral("x"));
    // Only the caption setter raises PropertyChanged; setting Checked to 1 raises nothing.
    EXPECT_EQ(changed, QStringList{QStringLiteral("Caption")});
}

// A keyboard user reaches it by Tab and turns it over with Space, as a click on the caption does.
TEST(CheckMark, TabReachesItAndSpaceTurnsItOver)
{
    QWidget window;
    auto *before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    auto *c = new CheckMark(&window);
    c->move(0, 30);
    c->resize(200, 17);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(c->hasFocus());

    ClickLog log;
    watch(*c, log);
    c->setChecked(5); // any other value: Space sets it on, as the caption does
    QTest::keyClick(c, Qt::Key_Space);
    EXPECT_EQ(c->Checked(), 1);
    EXPECT_TRUE(onShown(*c));
    QTest::keyClick(c, Qt::Key_Space);
    EXPECT_EQ(c->Checked(), 0);
    EXPECT_FALSE(onShown(*c));
    // Space from 5 logs 5 and gives 1, and a second Space logs 1 and gives 0, just as two caption
    // clicks would.
    EXPECT_EQ(log.checkedAtClick, (QVector<int>{5, 1}));
    // A Space pressed elsewhere and let go here turns nothing over.
    QTest::keyRelease(c, Qt::Key_Space);
    EXPECT_EQ(c->Checked(), 0);
}
