/*
 * Builds the updater's texts from the string table: sizes, versions, the install button, the phase
 * and result lines, the folder question and the help text, plus the exit status and the start mode
 * read from the command line. Formats holding a number go through formatNumber and formats holding
 * texts go through fillTexts. Message boxes go through wrapMessageText, which splits the text at
 * its line breaks and hands each line to wrapLine. wrapLine breaks at spaces and uses breakWord
 * for words longer than a line. Widths count UTF-8 characters found by characters, not bytes.
 */
#include "updater/updater_texts.h"

#include "updater/updater_strings.h"

#include "foundation/translation.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace updater {
namespace {

// Fills a table format that holds one number.
std::string formatNumber(int id, unsigned value)
{
    // The table format serves as the printf format, so it must hold one conversion for an unsigned
    // value, such as "%u" or "%u%%". The result holds at most the 255 characters that fit the
    // buffer.
    const std::string format = loadString(id);
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

// Fills each "%s" of a format with the next value, in one pass, so that a value holding "%s" stays as it is.
std::string fillTexts(const std::string &format, std::initializer_list<std::string> values)
{
    // With the format "A %s B %s" and the values "x%s" and "y", the result is "A x%s B y". Each
    // search resumes in the format after the conversion just replaced, never inside an inserted
    // value. Conversions beyond the values stay as written; values beyond the conversions are
    // dropped.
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

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string_view> characters(std::string_view text)
{
    std::vector<std::string_view> out;
    // A character is its first byte plus every following continuation byte (binary 10xxxxxx).
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
            ++length;
        out.push_back(text.substr(at, length));
        at += length;
    }
    return out;
}

// Breaks one word that is longer than a line into pieces of at most `columns` characters.
std::vector<std::string> breakWord(std::string_view word, std::size_t columns)
{
    const std::vector<std::string_view> chars = characters(word);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (chars.size() - from > columns) {
        // Looks back from a full line for a break character, only over the later half of the line,
        // and cuts after it. When none is found, the piece is a full line. With 10 columns,
        // "example.com/path/to/x" becomes "example.", "com/path/" and "to/x".
        std::size_t cut = from + columns;
        for (std::size_t at = from + columns; at > from + columns / 2; --at)
            if (std::string_view("/?&=.").find(chars[at - 1]) != std::string_view::npos) {
                cut = at;
                break;
            }
        std::string piece;
        for (std::size_t at = from; at < cut; ++at)
            piece += chars[at];
        pieces.push_back(std::move(piece));
        from = cut;
    }
    std::string rest;
    for (std::size_t at = from; at < chars.size(); ++at)
        rest += chars[at];
    pieces.push_back(std::move(rest));
    return pieces;
}

std::string wrapLine(std::string_view line, std::size_t columns)
{
    std::string out;
    std::size_t used = 0;
    std::size_t from = 0;
    // The loop runs while from is at most the length, so the word after the last space is still
    // read. A space at the start or end, or several in a row, yields empty words that are skipped,
    // so the output keeps single spaces only.
    while (from <= line.size()) {
        std::size_t end = line.find(' ', from);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view word = line.substr(from, end - from);
        from = end + 1;
        if (word.empty())
            continue;
        bool firstPiece = true;
        for (const std::string &piece : breakWord(word, columns)) {
            // Width counts characters, so a multi-byte letter takes one column.
            const std::size_t length = characters(piece).size();
            // The pieces of a broken word follow each other on lines of their own, never with a blank.
            if (used > 0 && (!firstPiece || used + 1 + length > columns)) {
                out += '\n';
                used = 0;
            } else if (used > 0) {
                out += ' ';
                ++used;
            }
            out += piece;
            used += length;
            firstPiece = false;
        }
    }
    return out;
}

} // namespace

std::string wrapMessageText(std::string_view text, std::size_t columns)
{
    std::string out;
    std::size_t from = 0;
    while (true) {
        // Each line of the text is wrapped by itself and joined again with the same newlines, so
        // an empty line stays empty.
        const std::size_t end = text.find('\n', from);
        out += wrapLine(
            text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from), columns);
        if (end == std::string_view::npos)
            break;
        out += '\n';
        from = end + 1;
    }
    return out;
}

std::string formatSize(std::uint64_t bytes)
{
    // A small package in kilobytes would read "0 K".
    if (bytes < 1024)
        return std::to_string(bytes) + " " + (bytes == 1 ? translate("byte") : translate("bytes"));
    // From 1024 bytes up, sizes show in KiB until they exceed 1 MiB. For example, 5000 bytes is
    // about 4.88 KiB and prints "5 K", and 3670016 bytes prints "3.5 M".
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
    // Both cleaning phases share one line, so the user sees a single cleaning step.
    case PhaseCleanTemp:
    case PhaseDeleteBackup:
        return formatNumber(kStrCleaningUp, percent);
    case PhaseFinish:
        return formatNumber(kStrFinishing, percent);
    }
    // Reached only for a value outside the listed kinds, in which case the line is empty.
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
    // These outcomes have no headline, and checkEndMessage relies on the empty result to show the
    // reason alone.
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
    // Every other outcome, including a partial update and a run still pending, counts as a
    // failure.
    default:
        return 1;
    }
}

StartMode startModeOf(const std::vector<std::string> &arguments)
{
    static const struct {
        const char *name;
        StartMode mode;
    } kSwitches[] = {{"Regserver", StartMode::Register},     {"Register", StartMode::Register},
                     {"Unregserver", StartMode::Unregister}, {"Unregister", StartMode::Unregister},
                     {"Embedding", StartMode::Automation},   {"Automation", StartMode::Automation}};
    StartMode mode = StartMode::Run;
    for (const std::string &argument : arguments) {
        std::string_view name(argument);
        // "--" is tested before "-", so "--Register" and "-Register" read the same. An argument
        // without a prefix is skipped.
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with('/') || name.starts_with('-'))
            name.remove_prefix(1);
        else
            continue;
        for (const auto &known : kSwitches)
            if (name.size() == std::strlen(known.name) &&
                ::strncasecmp(name.data(), known.name, name.size()) == 0 && mode != StartMode::Automation)
                mode = known.mode;
    }
    return mode;
}

std::string usageText(std::string_view program, bool packageManaged)
{
    // The program's name goes where the translation has its "%s"; the switches stay as they are typed.
    std::string text = translate("Usage: %s");
    // A translation without "%s" prints the usage line without the program name and the switches.
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, std::string(program) + " [--regserver | --unregserver]");
    text += "\n";
    if (packageManaged)
        text += translate(
            "This copy was installed by the system's package manager, which also updates it: here the\n"
            "updater changes no file and says so. (A copy of Zandrel unpacked into a folder of the\n"
            "user's own is updated by the updater in that folder, from the publisher, with a backup of\n"
            "every file it replaces.)\n");
    else
        text += translate(
            "Installs newer versions of Zandrel from the publisher into the folder this program sits in,\n"
            "with a backup of every file it replaces. zandrel3 starts it from its Update command.\n"
            "While it runs for a program of the same user that holds it open on the session bus as\n"
            "\"updater.Application\", it stays until that program lets go; every ordinary start\n"
            "registers that name for the session bus to start it.\n");
    text += translate("\n"
                      "  --regserver    register \"updater.Application\" with the session bus and exit\n"
                      "  --unregserver  remove that registration and exit\n"
                      "  -h, --help     print this help and exit\n"
                      "  -v, --version  print the version and exit\n");
    return text;
}

} // namespace updater
