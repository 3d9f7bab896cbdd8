#pragma once

class QWidget;

// Centres a window on its screen, as every window of the program does when it loads.
void CentreOnScreen(QWidget *window);
