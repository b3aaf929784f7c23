#pragma once
#include "foundation/xml_parser.h"
#include "model/parsedef_rules.h"

#include <memory>
#include <string>
#include <vector>

class ChannelFileReader;
class ZdbChannel;
struct _xmlNode;

// Loads a PARSEDEF definition (from a channel file or from a scraped channel's stored data) and answers
// the attributes of its root element: the page to scrape, the channel's name, charset, history and logo.
// The page scraper derives from it and reads its rules from the same document. Load failures are results
// (-1), never exceptions.
class ParsedefLoader {
public:
    ParsedefLoader();
    virtual ~ParsedefLoader();
    ParsedefLoader(const ParsedefLoader &) = delete;
    ParsedefLoader &operator=(const ParsedefLoader &) = delete;

    // Parses the reader's definition text. 0 when a document resulted, else -1.
    virtual int load(const ChannelFileReader &reader);
    // Parses the channel record's data text. 0 when a document resulted, else -1 (also for empty data).
    int loadFromChannel(const ZdbChannel &channel);
    // Opens the channel file at the path and loads it; remembers the path and its folder. 0 or -1; a
    // channel file that cannot be read is logged.
    virtual int loadFile(const std::string &path);

    // Root attributes; the values for an absent attribute when nothing is loaded.
    int version() const;          // "version", -1 when absent
    int history() const;          // "history": days to keep items, 30 when absent
    std::string url() const;      // "url"
    std::string name() const;     // "name"
    std::string charset() const;  // "charset", or the default charset (empty)
    std::string category() const; // "category"
    // The folder of the definition file followed by the "logo" attribute; empty when the attribute is
    // absent or names anything but a plain file name (a path, "." or "..").
    std::string logoPath() const;
    std::string filePath() const { return path_; }
    // The definition's text as last loaded.
    std::string xmlText() const { return xml_; }
    bool isLoaded() const { return document_ != nullptr; }
    void freeDocument();

    // The scraping rules of the loaded definition (empty when nothing is loaded).
    ParsedefRuleSet ruleSet() const;

    // The logo the definition names, read into memory: the reader's logo member when its file name is the
    // "logo" attribute, otherwise a regular file of that name in the channel file's own folder, at most
    // kMaxChannelLogoBytes long. Empty when there is no such logo or it cannot be read.
    std::vector<unsigned char> readLogo(const ChannelFileReader &reader) const;

protected:
    const _xmlNode *root() const;

private:
    int parse(const std::string &text);
    std::string rootAttribute(const char *name) const;

    XmlDocument document_;
    std::string folder_;
    std::string xml_;
    std::string path_;
    std::string defaultCharset_;
};
