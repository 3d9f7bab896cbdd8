#pragma once
#include <QString>
#include <functional>

// Parts of the program that read files on threads of their own (the preview's decoders) and
// must close those files themselves before a drive's descriptors are taken away; the drive
// release asks them without knowing who they are.
namespace FileHolders {

using Release = std::function<void(const QString &folder)>;

// Adds a holder for the rest of the run.
void add(Release release);
// Asks every holder to close what it has open inside folder.
void releaseInside(const QString &folder);

} // namespace FileHolders
