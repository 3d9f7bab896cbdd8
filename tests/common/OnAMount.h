#pragma once
#include "platform/PlayerRoot.h"

#include <QFile>
#include <gtest/gtest.h>

// Skips a test whose player is a plain folder where that folder lies on no mount this process
// can see: in a root that is no mount point (a chroot into a fresh Debian root) the program
// rightly records no player there, so nothing would be copied, deleted or saved.
#define SKIP_UNLESS_ON_A_MOUNT(folder)                                                              \
    if (const QString playerFolder = (folder); !PlayerRoot::record(playerFolder).isEmpty()) {      \
    } else                                                                                         \
        GTEST_SKIP() << "the player folder " << QFile::encodeName(playerFolder).constData()         \
                     << " lies on no mount this process can see (the system's root is no mount point)"
