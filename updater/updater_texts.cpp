#include "updater/updater_texts.h"

#include "updater/updater_strings.h"

#include "foundation/translation.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <strings.h>

namespace updater {
namespace {

// Fills a table format that holds one number.
std::string formatNumber(int id, unsigned value)
{
    const std::string format = loadString(id);
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

// Fills each "%s" of a format with the next value, in one pass, so that a value holding "%s" stays as it is.
std::string fillTexts(const std::string &format, std::initializer_list<std::string> values)
{
    std::string text;
    auto value = values.begin();
    std::size_t from = 0;
    for (std::size_t at = format.find("%s"); at != std::string::npos && value != values.end();
         at = format.find("%s", from)) {
        text += format.substr(from, at - from) + *value++;
        from = at + 2;
    }
    return text + format.substr(from);
}

} // namespace

std::string formatSize(std::uint64_t bytes)
{
    // A small package in kilobytes would read "0 K".
    if (bytes < 1024)
        return std::to_string(bytes) + " " + (bytes == 1 ? translate("byte") : translate("bytes"));
    const double mebibytes = double(bytes) / 1048576.0;
    char text[64];
    if (mebibytes > 1)
        std::snprintf(text, sizeof text, translate("%.1f M").c_str(), mebibytes);
    else
        std::snprintf(text, sizeof text, translate("%.0f K").c_str(), double(bytes) / 1024.0);
    return text;
}

std::string formatVersion(const VersionNumber &version)
{
    return version.toString();
}

std::string installButtonText(std::size_t updates)
{
    if (updates == 0)
        return loadString(kStrNoItems);
    return formatNumber(updates == 1 ? kStrInstallOne : kStrInstallMany, unsigned(updates));
}

std::string phaseText(PhaseKind phase, unsigned percent)
{
    switch (phase) {
    case PhaseDownload:
        return formatNumber(kStrDownloading, percent);
    case PhaseBackup:
        return formatNumber(kStrBackingUp, percent);
    case PhaseInstall:
        return formatNumber(kStrUpdatingFiles, percent);
    case PhaseCleanTemp:
    case PhaseDeleteBackup:
        return formatNumber(kStrCleaningUp, percent);
    case PhaseFinish:
        return formatNumber(kStrFinishing, percent);
    }
    return {};
}

std::string resultTitle(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::NoLocalCatalogue:
        return loadString(kStrLocalListNotFound);
    case UpdateOutcome::RemoteCatalogueNotFound:
        return loadString(kStrRemoteListNotFound);
    case UpdateOutcome::CatalogueRefused:
        return loadString(kStrCatalogueRefused);
    case UpdateOutcome::NoUpdates:
        return loadString(kStrNoUpdates);
    case UpdateOutcome::Updated:
        return loadString(kStrUpdated);
    case UpdateOutcome::PartlyUpdated:
        return loadString(kStrPartlyUpdated);
    case UpdateOutcome::Failed:
        return loadString(kStrUpdateFailed);
    case UpdateOutcome::Pending:
    case UpdateOutcome::Cancelled:
        break;
    }
    return {};
}

std::string folderNotWritableQuestion(const std::string &package, const std::filesystem::path &folder)
{
    return fillTexts(loadString(kStrFolderNotWritable), {package, folder.string()});
}

int exitStatus(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Updated:
    case UpdateOutcome::NoUpdates:
    case UpdateOutcome::Cancelled:
        return 0;
    default:
        return 1;
    }
}

StartMode startModeOf(const std::vector<std::string> &arguments)
{
    static const char *const kSwitches[] = {"Regserver",  "Register",  "Unregserver",
                                            "Unregister", "Embedding", "Automation"};
    for (const std::string &argument : arguments) {
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
            continue;
        const char *name = argument.c_str() + 1;
        for (const char *known : kSwitches)
            if (::strcasecmp(name, known) == 0)
                return StartMode::Registration;
    }
    return StartMode::Run;
}

std::string usageText(std::string_view program)
{
    // The program's name goes where the translation has its "%s"; the switches stay as they are typed.
    std::string usage = translate("Usage: %s");
    if (const std::size_t at = usage.find("%s"); at != std::string::npos)
        usage.replace(at, 2, program);
    return usage + "\n" +
           translate(
               "Installs newer versions of Zandrel from the publisher into the folder this program sits in,\n"
               "with a backup of every file it replaces. zandrel3 starts it from its Update command.\n"
               "An installation of the system's package manager is updated by that package manager:\n"
               "there the updater changes nothing and says so.\n"
               "\n"
               "  -h, --help     print this help and exit\n"
               "  -v, --version  print the version and exit\n");
}

} // namespace updater
