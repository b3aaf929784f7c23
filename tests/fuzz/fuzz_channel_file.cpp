// Channel files come from outside: any bytes, read as either form, must give a reader or
// ChannelFile::Exception, never a crash, an overrun or a file written anywhere. The bytes are read as the
// program reads an imported file (whole, into memory) and once through the file system too.
#include "model/channel_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void read(const std::string &path, const std::string *bytes)
{
    try {
        const auto reader = bytes != nullptr ? openChannelFile(path, *bytes) : openChannelFile(path);
        (void)reader->getXml().size();
        (void)reader->getLogo().size();
    } catch (const ChannelFile::Exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = "/tmp/zandrel-fuzz-channel-" + std::to_string(getpid()) + ".qel";
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    read(path, &bytes);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    read(path, nullptr);
    return 0;
}
