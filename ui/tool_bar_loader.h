#pragma once
// The program's tool bars (ui/res/tool_bar_resources.h) loaded into the window kit's tool bar: each
// button carries wxIdForCommand of its command (ui/menu_builder.h), so the frame's menu handlers serve
// it too, its SVG icon (sized by the text: toolBarImageSize) and its tip from the string table.
class ZKToolBar;

// False when there is no tool bar with that id or it cannot be loaded.
bool loadToolBarResource(ZKToolBar &toolBar, int resourceId);
