#pragma once
#include "platform/PlayerRoot.h"

#include <QString>

// The chosen player as the code that reads or writes on it sees it: the one place its identity
// is read, and its folders opened checked against that identity.
namespace PlayerCheck {

// The file system of the chosen player when it was chosen; empty when none is chosen.
PlayerRoot identity();
// identity().openFolder(folder): a folder of the chosen player, or why it cannot be reached
// (ENODEV when the player is gone or none is chosen).
CheckedFolder openFolder(const QString &folder);

} // namespace PlayerCheck
