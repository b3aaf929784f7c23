/*
 * Finds an icon's SVG text by name among the embedded SVG files.
 */
#include "ui/res/svg_resources.h"

#include "ui/res/embedded_file.h"

std::string_view loadSvgResource(std::string_view name)
{
    return findEmbeddedFile(svgResourceFiles(), name);
}
