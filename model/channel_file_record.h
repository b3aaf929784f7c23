#pragma once
#include <stdexcept>
#include <string>

class ChannelFileReader;
class ZdbChannel;

// A channel file names an address that is no web page (a file, a script): the channel is not made.
// what() names the file, the address and the reason.
class ChannelAddressRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills a channel record from an open channel file: a scraped channel (type 3) whose data is the file's
// PARSEDEF definition, with the definition's address, name, charset and history, and the logo it names
// (the archive's logo member, or a file beside the channel file). Only those fields change; the record is
// left as it was when anything fails. Throws std::logic_error "Unable to read QEL[X] file" when the
// definition cannot be read, ChannelAddressRefused when its address is not http or https. A missing or
// unreadable logo is no failure.
void load_from_reader(ZdbChannel &channel, const ChannelFileReader &reader);

// The same for the channel file at the path (UTF-8); ChannelFile::Exception when it cannot be opened or
// read.
void load_from_file(ZdbChannel &channel, const std::string &path);
// The same for a channel file read into memory from the path.
void load_from_bytes(ZdbChannel &channel, const std::string &path, std::string bytes);
