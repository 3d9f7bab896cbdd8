#pragma once
#include "platform/DiskSpace.h"
#include "platform/VolumeInfo.h"

#include <QString>

struct PlayerControls;

// The player state on the main window: its disk figures, and the no-player state.

// Reads the figures, volume label and file system of the disk at root and shows them
// (ChosenPlayer's figures, size labels, Labelcipan, Labelpanfu, toolbar "info", ProBarU);
// from then on a player is chosen.
void ShowDiskInfo(const QString &root);
// Forgets the player (ChosenPlayer::forget, which the lists follow) and puts the main
// window's player figures back into the no-player state.
void ResetPlayerInfo();

namespace PlayerInfo {

inline constexpr char16_t PlayerNotSetText[] = u"播放器未设置";
// ProBarU's text while no player disk is chosen.
inline constexpr char16_t NoPlayerText[] = u"未设置可插拔磁盘";

void showDiskInfo(const PlayerControls &controls, const QString &root);

// What showDiskInfo shows of a disk, read apart from showing it: the reading asks the disk (on
// a busy disk or fuse daemon it may wait long) and may run on any thread.
struct DiskFigures
{
    DiskSpace space;
    VolumeInfo volume;
};
DiskFigures readDiskFigures(const QString &root);
void showDiskFigures(const PlayerControls &controls, const QString &root, const DiskFigures &figures);
void resetPlayerInfo(const PlayerControls &controls);
// A player disk is chosen from showDiskInfo until resetPlayerInfo.
bool isPlayerChosen();

// Whole percent, a half going to the even neighbour (12.5 gives 12, 13.5 gives 14).
int roundHalfEven(double value);
// The used share of a disk in whole percent; 100 when the total is 0.
int usedPercent(double totalBytes, double freeBytes);
// The match bar and its label when a player has just been found: at start-up with one disk
// (label: the bar's value with two decimals and "%") or by the chooser's select button.
void showFoundMatch(const PlayerControls &controls, bool fromChooser);
// lblInfo and lblInfo2 from the storage descriptor of the disk at root.
void showDescriptor(const PlayerControls &controls, const QString &root);

} // namespace PlayerInfo
