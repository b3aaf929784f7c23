#include "foundation/open_url.h"

#include "foundation/url_utils.h"

namespace zandrel {

namespace {

platform::SpawnResult startProgram(std::string_view program, const std::vector<std::string> &arguments)
{
    return platform::spawnProgram(program, arguments);
}

// The link in the allow-list's normalised form; nothing for a refused one, or one an opener would take
// for an option.
std::optional<std::string> allowedLink(std::string_view url)
{
    if (url.starts_with('-'))
        return std::nullopt;
    std::optional<std::string> checked = checkedUrl(url, UrlSchemes::WebAndMail);
    if (!checked || checked->starts_with('-'))
        return std::nullopt;
    return checked;
}

// Started, and not ended by a failure (still running counts as working).
bool openerWorked(const platform::SpawnResult &result)
{
    return result.started && !result.signal && result.exitCode.value_or(0) == 0;
}

} // namespace

bool openUrl(std::string_view url)
{
    return openUrl(url, startProgram);
}

bool openUrl(std::string_view url, const ProgramStarter &start)
{
    const std::optional<std::string> checked = allowedLink(url);
    if (!checked)
        return false;
    if (start("xdg-open", {*checked}).started)
        return true;
    return start("gio", {"open", *checked}).started;
}

bool openUrlAndWait(std::string_view url, std::chrono::milliseconds patience)
{
    return openUrlAndWait(url,
                          [patience](std::string_view program, const std::vector<std::string> &arguments) {
                              return platform::spawnProgram(program, arguments, {.waitAtMost = patience});
                          });
}

bool openUrlAndWait(std::string_view url, const ProgramStarter &start)
{
    const std::optional<std::string> checked = allowedLink(url);
    if (!checked)
        return false;
    if (openerWorked(start("xdg-open", {*checked})))
        return true;
    return openerWorked(start("gio", {"open", *checked}));
}

} // namespace zandrel
