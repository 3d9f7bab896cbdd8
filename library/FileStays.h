#pragma once
#include <QString>

// After a deletion: whether the file is still at the path, or its folder cannot be reached any
// more (the disk is gone), so the deletion cannot be taken as done.
bool fileStays(const QString &path);
