/*
 * Wraps gettext for the program's text domain and chooses the folder that the catalogues are read
 * from. translate looks texts up through dgettext in the domain that bindTranslations binds. That
 * folder comes from dataFolder.
 */
#include "foundation/translation.h"

#include <libintl.h>

#include <cstdlib>
#include <system_error>

std::string translate(std::string_view english)
{
    if (english.empty())
        return {};
    // The copy supplies the terminating null that a string_view need not have.
    const std::string key(english);
    return dgettext(kTextDomain, key.c_str());
}

std::filesystem::path translationFolder(const std::filesystem::path &programFolder,
                                        const std::filesystem::path &relativeFolder,
                                        const std::filesystem::path &installedFolder)
{
    return dataFolder("ZANDREL_LOCALEDIR", programFolder, relativeFolder, installedFolder);
}

std::filesystem::path dataFolder(const char *overrideVariable, const std::filesystem::path &programFolder,
                                 const std::filesystem::path &relativeFolder,
                                 const std::filesystem::path &installedFolder)
{
    // A variable that is set but empty counts as unset.
    if (const char *chosen = std::getenv(overrideVariable); chosen != nullptr && *chosen != '\0')
        return chosen;
    if (!programFolder.empty()) {
        // The error_code form of is_directory does not throw on a missing or unreadable folder; it
        // gives false, and the installed folder is used.
        std::error_code error;
        const std::filesystem::path beside = (programFolder / relativeFolder).lexically_normal();
        if (std::filesystem::is_directory(beside, error))
            return beside;
    }
    return installedFolder;
}

void bindTranslations(const std::filesystem::path &folder)
{
    bindtextdomain(kTextDomain, folder.c_str());
    // Without this line, catalogue texts would arrive in the locale's character set instead of
    // UTF-8.
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    textdomain(kTextDomain);
}
