/*
 * Loads a channel definition's XML text into a libxml document held by the object, and answers the
 * root element's attributes and rule set from that document. Each entry point drops the previous
 * document first, so a failed load leaves isLoaded false. parse keeps a document only when libxml
 * marks it well-formed. loadFile opens a channel file and routes it through the virtual load; on
 * success it records the file's folder, which logoPath joins with the logo attribute. The
 * attribute getters all go through root, so with nothing loaded they fall back to their
 * absent-attribute values.
 */
#include "model/parsedef_loader.h"

#include "foundation/log_file.h"
#include "foundation/string_utils.h"
#include "foundation/xml_parser.h"
#include "model/channel_file.h"
#include "model/db/zdb_channel.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// A "logo" attribute names a file beside the definition: a plain file name, never a path.
bool isPlainFileName(const std::string &name)
{
    // Empty names, the two dot names, either kind of slash and an embedded NUL are refused, so the
    // name joined to a folder can only name a file directly inside that folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string folderOf(const std::string &path)
{
    // Only a forward slash splits here, and the slash is kept so a file name can be appended:
    // "defs/news.xml" gives "defs/", while "news.xml" gives an empty folder.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string &path)
{
    // Both kinds of slash split, so "logos\\a.png" and "logos/a.png" both give "a.png".
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of a regular file (not a link to one), at most cap bytes long; empty otherwise.
std::vector<unsigned char> readRegularFile(const std::string &path, std::uint64_t cap)
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a regular file is refused. The size cap
    // is checked before the buffer is allocated.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_regular_file(status))
        return {};
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > cap)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes(size);
    if (!in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(size)))
        return {};
    return bytes;
}

} // namespace

ParsedefLoader::ParsedefLoader() = default;

ParsedefLoader::~ParsedefLoader() = default;

int ParsedefLoader::parse(const std::string &text)
{
    // Dropping the old document first means a rejected text leaves nothing loaded, rather than the
    // previous definition.
    freeDocument();
    XmlDocument document = parseXmlMemory(text);
    // The safe reader recovers from errors; a definition must be well-formed to count as loaded.
    if (!document || !(document->properties & XML_DOC_WELLFORMED))
        return -1;
    document_ = std::move(document);
    return 0;
}

int ParsedefLoader::load(const ChannelFileReader &reader)
{
    xml_ = reader.getXml();
    return parse(xml_);
}

int ParsedefLoader::loadFromChannel(const ZdbChannel &channel)
{
    freeDocument();
    xml_ = channel.get_data();
    if (xml_.empty())
        return -1;
    return parse(xml_);
}

int ParsedefLoader::loadFile(const std::string &path)
{
    freeDocument();
    path_ = path;
    try {
        const auto reader = openChannelFile(path);
        if (load(*reader) != 0)
            return -1;
        xml_ = reader->getXml();
        // folder_ changes only after a successful load. path_ was taken before the file was
        // opened, so filePath reports the last path tried even after a failure.
        folder_ = folderOf(path);
        return 0;
    } catch (const ChannelFile::Exception &e) {
        // Exceptions are logged and turned into -1, so callers only ever see a result code.
        LogFile::instance()->logError("Exception in ParsedefLoader::load(), file '%s', cause '%s'", path,
                                      e.what());
    } catch (...) {
        LogFile::instance()->logError("Exception in ParsedefLoader::load(), file '%s'", path);
    }
    return -1;
}

const _xmlNode *ParsedefLoader::root() const
{
    return document_ ? xmlDocGetRootElement(document_.get()) : nullptr;
}

std::string ParsedefLoader::rootAttribute(const char *name) const
{
    const xmlNode *element = root();
    if (!element)
        return {};
    xmlChar *value = xmlGetProp(element, reinterpret_cast<const xmlChar *>(name));
    std::string text = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
}

int ParsedefLoader::version() const
{
    const xmlNode *element = root();
    if (!element || !xmlHasProp(element, reinterpret_cast<const xmlChar *>("version")))
        return -1;
    // atoi reads only the leading digits: "12b" gives 12, and a value that is present but not
    // numeric gives 0, not -1.
    return std::atoi(rootAttribute("version").c_str());
}

int ParsedefLoader::history() const
{
    const xmlNode *element = root();
    if (!element || !xmlHasProp(element, reinterpret_cast<const xmlChar *>("history")))
        return 30;
    // Read like atoi (leading blanks, a sign, the digits up to the first other character), but a number
    // past the range of int saturates instead of being undefined.
    const long long days = std::strtoll(rootAttribute("history").c_str(), nullptr, 10);
    // Example: "99999999999" saturates to the int maximum, and "-5" stays -5.
    return static_cast<int>(
        std::clamp<long long>(days, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string ParsedefLoader::url() const
{
    return rootAttribute("url");
}

std::string ParsedefLoader::name() const
{
    return rootAttribute("name");
}

std::string ParsedefLoader::charset() const
{
    const xmlNode *element = root();
    if (!element || !xmlHasProp(element, reinterpret_cast<const xmlChar *>("charset")))
        return defaultCharset_;
    return rootAttribute("charset");
}

std::string ParsedefLoader::category() const
{
    return rootAttribute("category");
}

std::string ParsedefLoader::logoPath() const
{
    const std::string logo = rootAttribute("logo");
    // folder_ ends in a slash or is empty, so "logo.png" in a definition loaded from "defs/x.xml"
    // gives "defs/logo.png".
    return isPlainFileName(logo) ? folder_ + logo : std::string();
}

void ParsedefLoader::freeDocument()
{
    document_.reset();
}

ParsedefRuleSet ParsedefLoader::ruleSet() const
{
    return readParsedefRuleSet(root());
}

std::vector<unsigned char> ParsedefLoader::readLogo(const ChannelFileReader &reader) const
{
    const std::string logo = rootAttribute("logo");
    if (!isPlainFileName(logo))
        return {};
    // The reader's stored logo wins when its base name equals the attribute, ignoring case.
    // Otherwise the file is read from disk beside the channel file, located through the reader's
    // file name rather than folder_.
    if (!reader.getLogoFileName().empty() && equalsIgnoringCase(baseNameOf(reader.getLogoFileName()), logo))
        return reader.getLogo();
    return readRegularFile(folderOf(reader.getFileName()) + logo, kMaxChannelLogoBytes);
}
