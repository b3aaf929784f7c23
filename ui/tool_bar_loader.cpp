/*
 * Builds a ZKToolButton list from a tool bar resource, with an empty button for each separator,
 * and hands it to the tool bar together with an image size taken from the bar's character height.
 */
#include "ui/tool_bar_loader.h"

#include "foundation/tool_bar_layout.h"
#include "foundation/zk/zk_tool_bar.h"
#include "ui/menu_builder.h"
#include "ui/res/string_table.h"
#include "ui/res/svg_resources.h"
#include "ui/res/tool_bar_resources.h"

#include <vector>

bool loadToolBarResource(ZKToolBar &toolBar, int resourceId)
{
    const auto entries = findToolBarResource(resourceId);
    // An unknown id has no entries, so the bar is left untouched and false is returned.
    if (entries.empty())
        return false;
    std::vector<ZKToolButton> buttons;
    for (const ToolBarEntry &entry : entries) {
        if (entry.isSeparator())
            buttons.push_back({});
        else
            buttons.push_back(
                {wxIdForCommand(entry.command), loadSvgResource(entry.icon), loadCommandTip(entry.command)});
    }
    // The images follow the size of the desktop's text.
    return toolBar.LoadToolBar(buttons, toolBarImageSize(toolBar.GetCharHeight()));
}
