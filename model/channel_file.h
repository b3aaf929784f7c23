#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The system's own channel files: ".qelx", a PARSEDEF definition as a plain XML file, and ".qel", a zip
// archive holding the definition as a "*.xml" member and optionally a logo as a "*.bmp" member.
// Channel files come from outside and are read as untrusted input: only a regular file is read, whole and
// within a size cap, member names are length-checked, member sizes capped, a member that fails its CRC
// check is a failed read, and the logo is kept in memory, never written to disk.

// Base of the readers; its only virtual operation is the destructor.
class ChannelFile {
public:
    // Thrown by the readers' constructors. what() is the channel file's path as given; code() tells what
    // failed: -1 the file cannot be opened (or the logo member cannot be found again), -2 fewer bytes
    // could be read than the file or member holds (also a member over the size cap or failing its CRC),
    // -3 not a zip archive or a member cannot be opened, -4 no "*.xml" member or a member's information
    // cannot be read.
    class Exception : public std::runtime_error {
    public:
        Exception(const std::string &path, int code) : std::runtime_error(path), code_(code) {}
        int code() const { return code_; }

    private:
        int code_;
    };

    virtual ~ChannelFile() = default;
};

class ChannelFileReader : public ChannelFile {
public:
    // The definition's XML text, the bytes as stored (the XML declaration inside tells their encoding).
    virtual std::string getXml() const = 0;
    // The logo member's name as stored in the archive; empty for the XML form and without a logo.
    virtual std::string getLogoFileName() const = 0;
    // The channel file's path as given to the reader.
    virtual std::string getFileName() const = 0;
    // The logo member's bytes; empty for the XML form and without a logo.
    virtual std::vector<unsigned char> getLogo() const = 0;
};

// The XML form: the whole file is the definition.
class QelxChannelFileReader : public ChannelFileReader {
public:
    explicit QelxChannelFileReader(const std::string &fileName);
    // The definition already read from the file.
    QelxChannelFileReader(const std::string &fileName, std::string xml);

    std::string getXml() const override { return xml_; }
    std::string getLogoFileName() const override { return {}; }
    std::string getFileName() const override { return fileName_; }
    std::vector<unsigned char> getLogo() const override { return {}; }

private:
    std::string fileName_;
    std::string xml_;
};

// The packed form: a zip archive read with minizip.
class QelChannelFileReader : public ChannelFileReader {
public:
    explicit QelChannelFileReader(const std::string &fileName);
    // The archive already read from the file (at most kMaxDocumentBytes).
    QelChannelFileReader(const std::string &fileName, std::string archive);

    std::string getXml() const override { return xml_; }
    std::string getLogoFileName() const override { return logoFileName_; }
    std::string getFileName() const override { return fileName_; }
    std::vector<unsigned char> getLogo() const override { return logo_; }

private:
    std::string fileName_;
    std::string logoFileName_;
    std::string xml_;
    std::vector<unsigned char> logo_;
};

// Caps on what a channel file may make the program read into memory.
inline constexpr std::uint64_t kMaxChannelDefinitionBytes = 4u << 20;
inline constexpr std::uint64_t kMaxChannelLogoBytes = 4u << 20;
// Longest member name accepted in an archive, in bytes; longer names are passed over, never cut.
inline constexpr std::size_t kMaxChannelMemberName = 259;

// True when the text begins with the five bytes "<?xml" exactly.
bool isXmlChannelText(std::string_view bytes);
// True when the file is a regular file that begins so; false when not or when it cannot be read.
bool isXmlChannelFile(const std::string &path);

// The XML form's reader when isXmlChannelFile holds, otherwise the packed form's. Throws
// ChannelFile::Exception (or std::bad_alloc); never returns null. The packed form is read whole, at most
// kMaxDocumentBytes (foundation/file_reader.h).
std::unique_ptr<ChannelFileReader> openChannelFile(const std::string &path);
// The same for a channel file already read into memory (its path names it in messages).
std::unique_ptr<ChannelFileReader> openChannelFile(const std::string &path, std::string bytes);
