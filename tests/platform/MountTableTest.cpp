/*
 * Checks MountTable on literal mountinfo text: decodeField's octal escapes, including escapes cut
 * short or holding non-octal digits; parse's fields around optional ones before the dash; mount
 * point bytes kept as they are when not UTF-8; and malformed lines left out.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

TEST(MountTable, DecodesOctalEscapesAndChineseNames)
{
    // An escape is decoded only when three octal digits follow: \04 at the end and \089 stay as
    // written.
    const struct { const char *field; const char *decoded; } cases[] = {
        {"/media/ann/MY\\040PLAYER", "/media/ann/MY PLAYER"},
        {"/media/a\\011b", "/media/a\tb"},
        {"/media/a\\012b", "/media/a\nb"},
        {"/media/back\\134slash", "/media/back\\slash"},
        {"/media/ann/我的\\040播放器", "/media/ann/我的 播放器"},
        {"/media/trailing\\04", "/media/trailing\\04"},   // cut short: kept as it is
        {"/media/not\\089octal", "/media/not\\089octal"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MountTable::decodeField(QByteArray(c.field)).toStdString(), c.decoded) << c.field;
}

TEST(MountTable, ReadsFieldsAroundOptionalOnes)
{
    // The first line has two optional fields before the dash, so the type and source have no fixed
    // position; the second line's trailing slash is dropped from the mount point.
    const QByteArray text =
        "36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"
        "37 35 8:17 / /media/我/PLAYER/ rw - vfat /dev/sdb1 rw\n"
        "38 35 8:33 / /mnt/\xce\xd2\\040\xb5\xc4/ rw - vfat /dev/sdc1 rw\n"; // GBK, not UTF-8
    const QList<MountEntry> entries = MountTable::parse(text);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].mountId, 36);
    EXPECT_EQ(entries[1].mountId, 37);
    EXPECT_EQ(entries[0].major, 98);
    EXPECT_EQ(entries[0].minor, 0);
    EXPECT_EQ(entries[0].root, QStringLiteral("/mnt1"));
    EXPECT_EQ(entries[0].mountPoint, QStringLiteral("/mnt/a b"));
    EXPECT_EQ(entries[0].fsType, QStringLiteral("ext3"));
    EXPECT_EQ(entries[0].source, QStringLiteral("/dev/root"));
    EXPECT_EQ(entries[1].mountPoint, QStringLiteral("/media/我/PLAYER"));
    EXPECT_EQ(entries[1].mountPointBytes, QStringLiteral("/media/我/PLAYER").toUtf8());
    // The \040 is decoded to a blank, but the GBK bytes around it stay as they were.
    EXPECT_EQ(entries[2].mountPointBytes, QByteArray("/mnt/\xce\xd2 \xb5\xc4"));
}

TEST(MountTable, LeavesOutMalformedLines)
{
    // Only the last line survives: each other one lacks the dash, the type and source, a numeric
    // or non-negative device, or an absolute mount point.
    const QByteArray text =
        "garbage\n"
        "\n"
        "40 1 8:1 / /no/dash rw ext4 /dev/sda1 rw\n"          // no separator
        "41 1 8:1 / /dash/at/end rw -\n"                      // no type and source
        "42 1 x:1 / /bad/device rw - ext4 /dev/sda1 rw\n"
        "43 1 8:-1 / /negative rw - ext4 /dev/sda1 rw\n"
        "44 1 8:1 / relative rw - ext4 /dev/sda1 rw\n"
        "45 1 8:1 / /good rw - ext4 /dev/sda1 rw";           // no closing newline
    const QList<MountEntry> entries = MountTable::parse(text);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].mountPoint, QStringLiteral("/good"));
}
