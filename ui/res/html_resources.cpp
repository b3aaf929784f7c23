/*
 * Looks up an HTML template under its id written in decimal, for example "133".
 */
#include "ui/res/html_resources.h"

#include "ui/res/embedded_file.h"

std::string loadHtmlResource(int id)
{
    return std::string(findEmbeddedFile(htmlResourceFiles(), std::to_string(id)));
}
