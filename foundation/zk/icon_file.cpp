/*
 * Reads icon files from a byte vector. IconFile holds the bytes and the header's count, and every
 * accessor checks offsets against the size before reading, throwing std::runtime_error on a miss.
 * decodeFavicon checks isValid before chooseIconImage ranks the entries for a slot.
 * IconGroupResource copies each image into an IconResource, and GetIconResource rewrites the
 * directory in the 14-byte resource layout.
 */
#include "foundation/zk/icon_file.h"

#include <stdexcept>

namespace {

std::uint16_t read16(const std::vector<std::uint8_t> &b, std::size_t at)
{
    // Little-endian: bytes 0x01, 0x02 read as 0x0201.
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t read32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

[[noreturn]] void badEntry()
{
    throw std::runtime_error("GetIconResource: bad ICON_DIR_ENTRY");
}

// Bits per pixel of an entry; old files leave the field 0 and give a colour count instead.
int colourDepth(const IconDirEntry &e)
{
    if (e.bitCount != 0)
        return e.bitCount;
    if (e.colorCount == 0)
        return 8;
    int bits = 1;
    // Finds the smallest power of two that is at least colorCount: 16 colours give 4 bits, 2 give
    // 1, 3 give 2.
    while ((1 << bits) < e.colorCount)
        ++bits;
    return bits;
}

} // namespace

IconFile::IconFile(const std::vector<std::uint8_t> &bytes) : m_bytes(bytes)
{
    if (m_bytes.empty())
        throw std::invalid_argument("IconFile passed an empty byte vector");
    // A file shorter than the header keeps count 0, which makes isValid false instead of throwing
    // here.
    if (m_bytes.size() >= kHeaderSize)
        m_count = read16(m_bytes, 4);
}

bool IconFile::isValid() const
{
    if (m_bytes.size() < kHeaderSize || read16(m_bytes, 0) != 0 || read16(m_bytes, 2) != 1 || m_count < 1)
        return false;
    const std::uint64_t length = m_bytes.size();
    // Summed in 64 bits so that a large count, offset or size cannot wrap around.
    std::uint64_t needed = kHeaderSize + kFileEntrySize * static_cast<std::uint64_t>(m_count);
    if (length < needed)
        return false;
    for (int i = 0; i < m_count; ++i) {
        const IconDirEntry e = entry(i);
        if (e.bytesInRes == 0 || static_cast<std::uint64_t>(e.imageOffset) + e.bytesInRes > length)
            return false;
        needed += e.bytesInRes;
    }
    // Besides each image fitting on its own, the directory and all image sizes together must fit,
    // as if the images did not overlap.
    return length >= needed;
}

IconDirEntry IconFile::entry(int index) const
{
    if (index < 0 || index >= m_count)
        badEntry();
    const std::size_t at = kHeaderSize + kFileEntrySize * static_cast<std::size_t>(index);
    // Needed as well as the count check, since entry() may be called on a file that isValid
    // rejected.
    if (at + kFileEntrySize > m_bytes.size())
        badEntry();
    IconDirEntry e;
    e.width = m_bytes[at];
    e.height = m_bytes[at + 1];
    e.colorCount = m_bytes[at + 2];
    e.reserved = m_bytes[at + 3];
    e.planes = read16(m_bytes, at + 4);
    e.bitCount = read16(m_bytes, at + 6);
    e.bytesInRes = read32(m_bytes, at + 8);
    e.imageOffset = read32(m_bytes, at + 12);
    return e;
}

std::span<const std::uint8_t> IconFile::image(int index) const
{
    const IconDirEntry e = entry(index);
    if (static_cast<std::uint64_t>(e.imageOffset) + e.bytesInRes > m_bytes.size())
        badEntry();
    return std::span<const std::uint8_t>(m_bytes).subspan(e.imageOffset, e.bytesInRes);
}

void IconFile::GetIconResource(std::vector<std::uint8_t> &out) const
{
    if (m_bytes.size() < kHeaderSize)
        badEntry();
    out.assign(m_bytes.begin(), m_bytes.begin() + kHeaderSize);
    out.reserve(kHeaderSize + kResourceEntrySize * static_cast<std::size_t>(m_count));
    for (int i = 0; i < m_count; ++i) {
        const std::size_t at = kHeaderSize + kFileEntrySize * static_cast<std::size_t>(i);
        if (at + kFileEntrySize > m_bytes.size())
            badEntry();
        // The 12 bytes run from width to bytesInRes; the 4-byte offset is replaced by a 2-byte id,
        // giving 14 bytes per entry.
        out.insert(out.end(), m_bytes.begin() + at, m_bytes.begin() + at + 12);
        const int id = i + 1;
        out.push_back(static_cast<std::uint8_t>(id & 0xFF));
        out.push_back(static_cast<std::uint8_t>((id >> 8) & 0xFF));
    }
}

IconResource::IconResource(const IconDirEntry &entry, std::span<const std::uint8_t> image)
    : m_size(entry.bytesInRes), m_data(image.begin(), image.end()), m_height(entry.pixelHeight()),
      m_width(entry.pixelWidth()), m_colors(entry.colorCount), m_bitCount(colourDepth(entry))
{
    // The span must match the entry's size, which IconFile::image guarantees.
    if (image.size() != entry.bytesInRes)
        badEntry();
}

IconGroupResource::IconGroupResource(const IconFile &file)
{
    for (int i = 0; i < file.count(); ++i)
        m_images.push_back(std::make_unique<IconResource>(file.entry(i), file.image(i)));
}

int chooseIconImage(const IconFile &file, int cx, int cy)
{
    int best = 0;
    IconDirEntry bestEntry;
    // Ranks an entry: 0 exact size, 1 larger (smaller is better), 2 smaller (larger is better).
    auto rank = [&](const IconDirEntry &e) {
        const int w = e.pixelWidth();
        const int h = e.pixelHeight();
        if (w == cx && h == cy)
            return 0;
        // Example for 16 x 16: entries of 32 x 32, 48 x 48 and 8 x 8 rank 1, 1 and 2, and 32 x 32
        // wins as the smaller of the larger images.
        return w >= cx && h >= cy ? 1 : 2;
    };
    auto better = [&](const IconDirEntry &a, const IconDirEntry &b) {
        const int ra = rank(a);
        const int rb = rank(b);
        if (ra != rb)
            return ra < rb;
        const int areaA = a.pixelWidth() * a.pixelHeight();
        const int areaB = b.pixelWidth() * b.pixelHeight();
        if (ra == 1 && areaA != areaB)
            return areaA < areaB;
        if (ra == 2 && areaA != areaB)
            return areaA > areaB;
        // Same rank and same area: more bits per pixel wins, and a full tie keeps the earlier
        // entry because the comparison is strict.
        return colourDepth(a) > colourDepth(b);
    };
    for (int i = 0; i < file.count(); ++i) {
        const IconDirEntry e = file.entry(i);
        // The first entry is always taken; an empty directory leaves 0.
        if (best == 0 || better(e, bestEntry)) {
            best = i + 1;
            bestEntry = e;
        }
    }
    return best;
}
