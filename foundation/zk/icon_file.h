#pragma once
// Windows icon files (.ico) held in memory: the favicon fallback when a site's favicon is no image the
// decoders take. Every read is bounds-checked against the bytes; the bytes come from web servers.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One directory entry as the file stores it (16 bytes, little-endian).
struct IconDirEntry {
    std::uint8_t width = 0;      // pixels; 0 means 256
    std::uint8_t height = 0;     // pixels; 0 means 256
    std::uint8_t colorCount = 0; // 0 when 256 or more
    std::uint8_t reserved = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t bytesInRes = 0;  // bytes in the image
    std::uint32_t imageOffset = 0; // from the start of the file

    int pixelWidth() const { return width == 0 ? 256 : width; }
    int pixelHeight() const { return height == 0 ? 256 : height; }
};

class IconFile {
public:
    static constexpr std::size_t kHeaderSize = 6;
    static constexpr std::size_t kFileEntrySize = 16;
    static constexpr std::size_t kResourceEntrySize = 14;

    // Copies the bytes; throws std::invalid_argument "IconFile passed an empty byte vector" for none.
    explicit IconFile(const std::vector<std::uint8_t> &bytes);

    // At least the header; reserved 0, type 1 (icon), count at least 1; room for the directory and
    // every image; each image non-empty and wholly inside the data.
    bool isValid() const;

    // The header's image count (0 when the data is shorter than the header).
    int count() const { return m_count; }
    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }

    // Entry i (0-based) of the directory; throws std::runtime_error "GetIconResource: bad
    // ICON_DIR_ENTRY" when it lies outside the data.
    IconDirEntry entry(int index) const;
    // The bytes of image i; throws the same error when the entry or its image lies outside the data.
    std::span<const std::uint8_t> image(int index) const;

    // The directory in resource form: the 6-byte header, then per image the first 12 bytes of its
    // file entry followed by a 16-bit id (1, 2, 3... in file order).
    void GetIconResource(std::vector<std::uint8_t> &out) const;

private:
    std::vector<std::uint8_t> m_bytes;
    int m_count = 0;
};

// One image of an icon file: its directory values and a copy of its bytes (a BITMAPINFOHEADER-based
// image or a PNG image, as stored in the file).
class IconResource {
public:
    IconResource(const IconDirEntry &entry, std::span<const std::uint8_t> image);
    virtual ~IconResource() = default;

    unsigned m_size = 0;
    std::vector<std::uint8_t> m_data;
    int m_height = 0;
    int m_width = 0;
    int m_colors = 0;
    int m_bitCount = 0;
};

// All images of an icon file, in file order. Throws like IconFile::image for an entry outside the data.
class IconGroupResource {
public:
    explicit IconGroupResource(const IconFile &file);
    virtual ~IconGroupResource() = default;

    const std::vector<std::unique_ptr<IconResource>> &images() const { return m_images; }

private:
    std::vector<std::unique_ptr<IconResource>> m_images;
};

// The image that best fits a cx x cy slot, as a 1-based number (0 when the file has none): the exact
// size with the most colours first, else the smallest larger image, else the largest one.
int chooseIconImage(const IconFile &file, int cx, int cy);
