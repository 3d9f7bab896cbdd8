#pragma once

class QWidget;

// Puts a window above every window that is not itself kept on top; place and size stay.
void SetTopmost(QWidget *window);
