#include "foundation/open_url.h"

#include "foundation/url_utils.h"

namespace zandrel {

namespace {

platform::SpawnResult startProgram(std::string_view program, const std::vector<std::string> &arguments)
{
    return platform::spawnProgram(program, arguments);
}

} // namespace

bool openUrl(std::string_view url)
{
    return openUrl(url, startProgram);
}

bool openUrl(std::string_view url, const ProgramStarter &start)
{
    if (url.starts_with('-'))
        return false;
    const std::optional<std::string> checked = checkedUrl(url, UrlSchemes::WebAndMail);
    if (!checked || checked->starts_with('-'))
        return false;
    if (start("xdg-open", {*checked}).started)
        return true;
    return start("gio", {"open", *checked}).started;
}

} // namespace zandrel
