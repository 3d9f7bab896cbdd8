#include "device/PlayerCheck.h"
#include "core/SharedState.h"

namespace PlayerCheck {

PlayerRoot identity()
{
    return SharedState::instance().PlayerIdentity;
}

CheckedFolder openFolder(const QString &folder)
{
    return identity().openFolder(folder);
}

} // namespace PlayerCheck
