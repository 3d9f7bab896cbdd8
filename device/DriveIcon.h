#pragma once
#include <QIcon>

// The small picture of a removable drive in the chooser's and the remove dialog's lists.
namespace DriveIcon {
QIcon removable();
}
