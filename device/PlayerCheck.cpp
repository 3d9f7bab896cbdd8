/*
 * Reads the chosen player's identity from ChosenPlayer and opens its folders checked against that
 * identity.
 */
#include "device/PlayerCheck.h"
#include "device/ChosenPlayer.h"

namespace PlayerCheck {

PlayerRoot identity()
{
    return ChosenPlayer::instance().identity();
}

CheckedFolder openFolder(const QString &folder)
{
    return identity().openFolder(folder);
}

} // namespace PlayerCheck
