#pragma once
#include <QUrl>

class Form1;

// The main window's own small commands: the help file, the maker's web pages, the About box.
namespace FrameCommands {

// Connects the commands to their menu items.
void attach(Form1 &form);

// The help file "help.chm" in the program folder.
QUrl helpFileUrl();
// The maker's home page followed by the page (empty for the home page itself), from the
// setting Other/HomePageAddress; an empty URL when the setting holds no web address.
QUrl webPage(const QString &page);
// Opens through the desktop; an empty URL opens nothing. No message either way.
void open(const QUrl &url);

} // namespace FrameCommands
