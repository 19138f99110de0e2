#pragma once
// The program's icon for its windows: the installed one (the icon theme's "morvane",
// which the package puts in hicolor) when the desktop finds it, else the same pictures
// built into the program. Desktops that ask the window rather than the desktop entry
// (and the window switcher of many) show it.

#include <QIcon>

// The built-in icon: the pictures of resources/icons, 48 and 128 pixels.
QIcon MorvaneBuiltInIcon();
// Makes the icon every window of the application shows.
void InstallMorvaneIcon();
