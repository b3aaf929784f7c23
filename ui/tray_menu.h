#pragma once
// The tray icon's context menu (menu resource 235, "SYSTRAY") in the form the window kit's tray takes:
// each entry carries wxIdForCommand of its command, so the frame's menu handlers serve it.
#include "foundation/zk/status_notifier_item.h"

#include <vector>

std::vector<TrayMenuEntry> trayMenuFromResource(int menuId);
