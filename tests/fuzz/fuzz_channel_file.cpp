// Channel files come from outside: any bytes, read as either form, must give a reader or
// ChannelFile::Exception, never a crash, an overrun or a file written anywhere.
#include "model/channel_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = "/tmp/zandrel-fuzz-channel-" + std::to_string(getpid()) + ".qel";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    try {
        const auto reader = openChannelFile(path);
        (void)reader->getXml().size();
        (void)reader->getLogo().size();
    } catch (const ChannelFile::Exception &) {
    }
    return 0;
}
