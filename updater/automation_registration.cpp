/*
 * Builds, writes and removes the D-Bus service file that lets the session bus start the updater
 * for automation. automationServiceText refuses a relative path, or one holding a quote, a
 * backslash or a line break. It puts any other path with characters outside a small plain set
 * between single quotes. registerAutomationServer writes that text after making the folders, and
 * both functions report failure as text.
 */
#include "updater/automation_registration.h"

#include "foundation/file_utils.h"
#include "platform/xdg_paths.h"

#include <cctype>
#include <string_view>
#include <system_error>

namespace updater {
namespace {

// Characters the bus's Exec line takes as they are; a path with others is put between single quotes.
bool plainInExecLine(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("/._-+,:=@%").find(c) != std::string_view::npos;
}

} // namespace

std::filesystem::path automationServiceFile()
{
    return zandrel::platform::dataHome() / "dbus-1" / "services" /
           (std::string(kAutomationBusName) + ".service");
}

std::string automationServiceText(const std::filesystem::path &program)
{
    const std::string path = program.string();
    // Such characters cannot be quoted safely inside single quotes, so the path is refused
    // outright.
    if (!program.is_absolute() || path.find_first_of("'\"\\\n\r") != std::string::npos)
        return {};
    bool plain = true;
    for (char c : path)
        plain = plain && plainInExecLine(c);
    // /opt/updater stays bare. /opt/my updater holds a space, so the line becomes Exec='/opt/my
    // updater' -Automation.
    const std::string exec = plain ? path : "'" + path + "'";
    return "[D-BUS Service]\nName=" + std::string(kAutomationBusName) + "\nExec=" + exec + " -Automation\n";
}

std::string registerAutomationServer(const std::filesystem::path &program)
{
    const std::string text = automationServiceText(program);
    if (text.empty())
        return "the program's path cannot be registered: " + program.string();
    const std::filesystem::path file = automationServiceFile();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return file.parent_path().string() + ": " + error.message();
    if (const WriteResult written = replaceFileAtomically(file, text, 0644); !written)
        return file.string() + ": " + written.error.message();
    return {};
}

std::string unregisterAutomationServer()
{
    const std::filesystem::path file = automationServiceFile();
    std::error_code error;
    // With an error code, remove sets no error for a file that is not there, so unregistering
    // twice succeeds.
    std::filesystem::remove(file, error);
    if (error)
        return file.string() + ": " + error.message();
    return {};
}

} // namespace updater
