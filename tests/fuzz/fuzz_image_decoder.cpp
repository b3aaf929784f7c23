// Favicons and logos come from any server: every byte string, through the favicon decoder (images and
// icon files) and the general image decoder, must give an image within the caps or a refusal, never a
// crash, an overrun or an allocation beyond the caps.
#include "foundation/zk/favicon_drawing.h"
#include "foundation/zk/image_decoder.h"

#include <cstdint>
#include <stdexcept>

#include <wx/init.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static wxInitializer initializer;
    ensureImageHandlers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        decodeFavicon(bytes);
    } catch (const std::runtime_error &) {
        // refused: the stored icon stays as it is
    }
    const ImageLimits limits;
    if (const auto image = decodeImage(bytes, limits)) {
        if (image->GetWidth() > limits.maxWidth || image->GetHeight() > limits.maxHeight)
            __builtin_trap();
    }
    return 0;
}
