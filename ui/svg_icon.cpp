/*
 * Looks up the named SVG text and has wx render it at the given default size; an unknown name
 * gives an empty bundle.
 */
#include "ui/svg_icon.h"

#include "ui/res/svg_resources.h"

wxBitmapBundle loadSvgIcon(std::string_view name, const wxSize &size)
{
    const std::string_view svg = loadSvgResource(name);
    if (svg.empty())
        return {};
    return wxBitmapBundle::FromSVG(reinterpret_cast<const wxByte *>(svg.data()), svg.size(), size);
}
