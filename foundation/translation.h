#pragma once
// The program's texts in the user's language, through gettext (text domain "zandrel3"). The English text
// is the key and stays the text wherever no catalogue has it. Texts kept in constant tables are marked
// with N_ where they are written, so that xgettext finds them, and translated where they are shown;
// texts written into files, logs, SQL or INI keys are neither marked nor translated.
#include <filesystem>
#include <string>
#include <string_view>

// Marks a literal for the catalogue without translating it (constant tables; translated where shown). wx
// defines the same marker where a wx header comes first.
#if !defined(N_)
#define N_(s) (s)
#endif

inline constexpr const char *kTextDomain = "zandrel3";

// The text in the language of the user's LC_MESSAGES (and LANGUAGE); the English text itself when the
// catalogue has none. The empty text stays empty (gettext would give the catalogue's header).
std::string translate(std::string_view english);

// Where the catalogues are: the folder $ZANDREL_LOCALEDIR names; else the installed locale folder as seen
// from the program's folder (bin/../share/locale), where that folder is there; else `installedFolder`.
std::filesystem::path translationFolder(const std::filesystem::path &programFolder,
                                        const std::filesystem::path &relativeFolder,
                                        const std::filesystem::path &installedFolder);

// A folder of installed data (catalogues, the help document): the folder the environment variable
// `overrideVariable` names; else `relativeFolder` as seen from the program's folder, where it is there;
// else `installedFolder`.
std::filesystem::path dataFolder(const char *overrideVariable, const std::filesystem::path &programFolder,
                                 const std::filesystem::path &relativeFolder,
                                 const std::filesystem::path &installedFolder);

// Binds the text domain to `folder`, with the catalogues' texts handed out in UTF-8 whatever the
// locale's character set, and makes it the program's domain.
void bindTranslations(const std::filesystem::path &folder);
