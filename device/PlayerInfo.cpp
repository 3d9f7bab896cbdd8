/*
 * Shows the chosen player's disk figures on the main window's controls and puts them back into the
 * no-player state. The figures and the chosen flag are stored in ChosenPlayer, and every label and
 * bar is written only if that control exists. showDiskInfo reads the figures first and then shows
 * them, and readDiskFigures and showDiskFigures can also be called apart. Whole percentages are
 * rounded half to even.
 */
#include "device/PlayerInfo.h"
#include "core/Helpers.h"
#include "controls/ProgressBar.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerControls.h"
#include "device/StorageQueries.h"
#include "platform/DriveList.h"

#include <cmath>

namespace {

// Nine blanks are added after the toolbar text, both when a player is chosen and when none is set.
const QString NineBlanks = QString(9, QLatin1Char(' '));

QString playerDriveText(const QString &root)
{
    return QStringLiteral("当前播放器磁盘[") + DriveList::driveText(root) + QStringLiteral("]");
}

QString percentText(double value)
{
    // Always two decimals: 37.5 gives "37.50" and 0 gives "0.00".
    return QString::number(value, 'f', 2);
}

} // namespace

namespace PlayerInfo {

int roundHalfEven(double value)
{
    // This holds only while the floating-point rounding mode is left at its default; any other
    // mode changes every percentage.
    return int(std::nearbyint(value)); // the default rounding mode sends halves to even
}

int usedPercent(double totalBytes, double freeBytes)
{
    // A zero total counts as full instead of dividing by zero.
    if (totalBytes == 0)
        return 100;
    // Example: total 200, free 75 gives 125 / 200 * 100 = 62.5, which rounds to 62.
    return roundHalfEven((totalBytes - freeBytes) / totalBytes * 100);
}

bool isPlayerChosen() { return ChosenPlayer::instance().isChosen(); }

void showDiskInfo(const PlayerControls &controls, const QString &root)
{
    showDiskFigures(controls, root, readDiskFigures(root));
}

DiskFigures readDiskFigures(const QString &root)
{
    return DiskFigures{DiskSpace::query(root), VolumeInfo::query(root)};
}

void showDiskFigures(const PlayerControls &controls, const QString &root, const DiskFigures &figures)
{
    ChosenPlayer &player = ChosenPlayer::instance();
    // The player counts as chosen from here on, even before its figures are stored.
    player.setChosen(true);
    const DiskSpace &space = figures.space;
    player.setFigures(space.totalBytes, space.freeBytes);
    player.setAllocationUnit(space.unitBytes);
    // The labels are built from what ChosenPlayer stored, not from the figures passed in.
    const double total = player.totalBytes(), free = player.freeBytes();
    setControlText(controls.Labelallspace, QStringLiteral("磁盘总量:") + FormatSize(total));
    setControlText(controls.Labelfree, QStringLiteral("播放器实际剩余空间:") + FormatSize(free));
    setControlText(controls.Labelused, QStringLiteral("已用空间:") + FormatSize(total - free));

    // A volume that does not answer leaves both names as the blanks they started as.
    QString label(127, QLatin1Char(' ')), fileSystem(127, QLatin1Char(' '));
    const VolumeInfo &volume = figures.volume;
    if (volume.ok) {
        label = volume.label;
        fileSystem = volume.fileSystem;
    }
    setControlText(controls.Labelcipan, QStringLiteral("磁盘信息:") + label + QLatin1Char('/') + fileSystem);

    // The toolbar action gets the drive text followed by the nine blanks; Labelpanfu gets the same
    // text without them.
    setControlText(controls.info, playerDriveText(root) + NineBlanks);
    setControlText(controls.Labelpanfu, playerDriveText(root));
    if (ProgressBar *bar = controls.ProBarU) {
        // Example: total 1000, free 250 shows "占用比例:75.00%" with a bar value of 75. A zero total
        // shows the disk as 100% used.
        if (total != 0) {
            bar->setText(QStringLiteral("占用比例:") + percentText((total - free) / total * 100) + QLatin1Char('%'));
            bar->setValue(roundHalfEven((total - free) / total * 100));
        } else {
            bar->setText(QStringLiteral("占用比例:100%"));
            bar->setValue(100);
        }
    }
}

void resetPlayerInfo(const PlayerControls &controls)
{
    setControlText(controls.Labelpanfu, QString::fromUtf16(PlayerNotSetText));
    setControlText(controls.info, QString::fromUtf16(PlayerNotSetText) + NineBlanks);
    ProgressBar *capacity = controls.ProBarU;
    if (capacity)
        capacity->setValue(0);
    ProgressBar *match = controls.PBarToUp;
    if (match)
        match->setValue(0);
    // Without a match bar the ratio is 0, shown as "0.00".
    setControlText(controls.Lbl_SignReady, QStringLiteral("音乐文件与容量匹配(") + percentText(match ? match->Value() / 100 : 0)
                                       + QStringLiteral("%)"));
    if (capacity)
        capacity->setText(QString::fromUtf16(NoPlayerText));
    for (const QPointer<QLabel> &label : {controls.Labelallspace, controls.Labelfree, controls.Labelused, controls.Labelcipan})
        setControlText(label, QString());
    ChosenPlayer::instance().forget();
    for (const QPointer<QLabel> &label : {controls.lblMBinMp3, controls.lblInfo, controls.lblInfo2})
        setControlText(label, QString());
}

void showFoundMatch(const PlayerControls &controls, bool fromChooser)
{
    const ChosenPlayer &player = ChosenPlayer::instance();
    const double total = player.totalBytes(), free = player.freeBytes();
    // The bar always gets the whole-percent value; only the label's form depends on where the
    // player came from.
    const int value = usedPercent(total, free);
    if (ProgressBar *match = controls.PBarToUp)
        match->setValue(value);
    QString ratio;
    // Example with total 800 and free 300: the value is 62.5, rounded to 62. At start-up the label
    // reads "62.00%"; from the chooser it shows the exact share, "62.50%". From the chooser with a
    // zero total, the label reads "100.00" with no percent sign.
    if (!fromChooser)
        ratio = percentText(value) + QLatin1Char('%');
    else if (total != 0)
        ratio = percentText((total - free) / total * 100) + QLatin1Char('%');
    else
        ratio = percentText(value);
    setControlText(controls.Lbl_SignReady, QStringLiteral("音乐文件与容量匹配(") + ratio + QLatin1Char(')'));
}

void showDescriptor(const PlayerControls &controls, const QString &root)
{
    // The vendor and product ids come from the storage descriptor of the disk at root and follow
    // their captions.
    const DeviceDescriptorInfo descriptor = GetDeviceDescriptor(root);
    setControlText(controls.lblInfo, QStringLiteral("芯片信息:") + descriptor.VendorId);
    setControlText(controls.lblInfo2, QStringLiteral("产品型号:") + descriptor.ProductId);
}

} // namespace PlayerInfo

// These act on the controls currently bound as main.
void ShowDiskInfo(const QString &root) { PlayerInfo::showDiskInfo(PlayerControls::main(), root); }
void ResetPlayerInfo() { PlayerInfo::resetPlayerInfo(PlayerControls::main()); }
