// The name by which desktops tie the running window to its menu entry and icon.
#pragma once

namespace app {

// The desktop entry's file name, without ".desktop"; its StartupWMClass says the same.
inline constexpr char kDesktopEntryName[] = "routefinder";

// Names the application after its desktop entry: the window's class on X11 and its app id on
// Wayland, so that docks and task switchers show the entry's icon and name.
void SetProgramIdentity();

}  // namespace app
