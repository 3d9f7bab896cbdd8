#pragma once

class Form1;

// Opens the settings dialog from the main window.
namespace FormSetCommands {

// "程序设置(&T)" opens it on its first page; "设置传输项...(&E)" (and the toolbar key
// changedir, which stands for it) on the page "本地歌曲歌词同步".
void attach(Form1 &form);

// Shows the dialog modally, its tab strip at tab (0-based) first.
void showSettings(Form1 &form, int tab);

} // namespace FormSetCommands
