#include "foundation/public_address.h"

#include <arpa/inet.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Block {
    std::uint32_t prefix;
    int bits;
};

// IPv4 blocks no feed may name, from the special-purpose address registry: "this network" (0.0.0.0
// among it), private, shared address space (carrier-grade NAT), loopback, link-local (169.254.169.254,
// the cloud metadata address, among it), private, the protocol assignments 192.0.0.0/24, the three
// documentation blocks, the former 6to4 relay anycast block, private, benchmarking (198.18.0.0/15),
// multicast, and the reserved block with the broadcast address.
constexpr Block kLocalIpv4[] = {
    {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16},
    {0xAC100000, 12}, {0xC0000000, 24}, {0xC0000200, 24}, {0xC0586300, 24}, {0xC0A80000, 16},
    {0xC6120000, 15}, {0xC6336400, 24}, {0xCB007100, 24}, {0xE0000000, 4},  {0xF0000000, 4},
};

bool inBlock(std::uint32_t address, const Block &block)
{
    const std::uint32_t mask = block.bits == 0 ? 0 : ~std::uint32_t{0} << (32 - block.bits);
    return (address & mask) == block.prefix;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// Whether a label reads as a number to an address parser: decimal digits, or "0x" and hex digits.
bool isNumericLabel(std::string_view label)
{
    if (label.size() >= 2 && label[0] == '0' && label[1] == 'x') {
        for (char c : label.substr(2)) {
            if (!isHexDigit(c))
                return false;
        }
        return true;
    }
    if (label.empty())
        return false;
    for (char c : label) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// One part of an IPv4 address as inet_aton and browsers read it: "0x" hexadecimal, a leading "0" octal,
// else decimal. Nothing for a digit its base does not have or a value beyond 32 bits.
std::optional<std::uint64_t> ipv4Part(std::string_view part)
{
    unsigned base = 10;
    if (part.size() >= 2 && part[0] == '0' && part[1] == 'x') {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        unsigned digit = 0;
        if (isDigit(c))
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return std::nullopt;
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return value;
}

// An IPv4 address of one to four numeric parts, the last filling the remaining bytes ("127.1").
std::optional<std::uint32_t> ipv4FromParts(const std::vector<std::string_view> &parts)
{
    if (parts.empty() || parts.size() > 4)
        return std::nullopt;
    std::uint64_t address = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<std::uint64_t> value = ipv4Part(parts[i]);
        if (!value)
            return std::nullopt;
        if (i + 1 < parts.size()) {
            if (*value > 255)
                return std::nullopt;
            address |= *value << (8 * (3 - i));
        } else {
            const unsigned restBits = static_cast<unsigned>(8 * (4 - i));
            if (restBits < 32 && *value >= (std::uint64_t{1} << restBits))
                return std::nullopt;
            address |= *value;
        }
    }
    return static_cast<std::uint32_t>(address);
}

std::uint32_t embeddedIpv4(const std::array<std::uint8_t, 16> &a, std::size_t at)
{
    return (std::uint32_t{a[at]} << 24) | (std::uint32_t{a[at + 1]} << 16) | (std::uint32_t{a[at + 2]} << 8) |
           a[at + 3];
}

bool allZero(const std::array<std::uint8_t, 16> &a, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        if (a[i] != 0)
            return false;
    }
    return true;
}

std::optional<std::array<std::uint8_t, 16>> parseIpv6(std::string_view text)
{
    if (text.empty() || text.size() > INET6_ADDRSTRLEN || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string copy(text);
    std::array<std::uint8_t, 16> address{};
    if (::inet_pton(AF_INET6, copy.c_str(), address.data()) != 1)
        return std::nullopt;
    return address;
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || isDigit(c) || c == '-' || c == '_';
}

bool isPublicName(std::string_view name)
{
    if (name == "localhost" || name.ends_with(".localhost"))
        return false;
    for (std::string_view label : split(name, '.')) {
        if (label.empty() || label.size() > 63)
            return false;
        for (char c : label) {
            if (!isNameCharacter(c))
                return false;
        }
    }
    return true;
}

} // namespace

bool isPublicIpv4(std::uint32_t address)
{
    for (const Block &block : kLocalIpv4) {
        if (inBlock(address, block))
            return false;
    }
    return true;
}

bool isPublicIpv6(const std::array<std::uint8_t, 16> &a)
{
    // The unspecified address, loopback and the old IPv4-compatible form (::a.b.c.d).
    if (allZero(a, 0, 12))
        return allZero(a, 12, 15) ? false : isPublicIpv4(embeddedIpv4(a, 12));
    // IPv4-mapped (::ffff:a.b.c.d): a socket connects to the IPv4 address.
    if (allZero(a, 0, 10) && a[10] == 0xFF && a[11] == 0xFF)
        return isPublicIpv4(embeddedIpv4(a, 12));
    // IPv4-translated (::ffff:0:a.b.c.d), which a stateless translator turns into the IPv4 address.
    if (allZero(a, 0, 8) && a[8] == 0xFF && a[9] == 0xFF && a[10] == 0 && a[11] == 0)
        return false;
    // The well-known NAT64 prefix 64:ff9b::/96 reaches the IPv4 address it carries; 64:ff9b:1::/48 is
    // for translators inside one network.
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xFF && a[3] == 0x9B) {
        if (a[4] == 0x00 && a[5] == 0x01)
            return false;
        return allZero(a, 4, 12) ? isPublicIpv4(embeddedIpv4(a, 12)) : true;
    }
    // Discard-only 100::/64 and the dummy prefix 100:0:0:1::/64.
    if (a[0] == 0x01 && a[1] == 0x00 && allZero(a, 2, 6) && a[6] == 0x00 && a[7] <= 0x01)
        return false;
    // 2001::/23: the protocol assignments, Teredo 2001::/32 (its client's address inside) and
    // benchmarking 2001:2::/48 among them. 2001:db8::/32 and 3fff::/20 are for documentation.
    if (a[0] == 0x20 && a[1] == 0x01 && (a[2] & 0xFE) == 0x00)
        return false;
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0D && a[3] == 0xB8)
        return false;
    if (a[0] == 0x3F && a[1] == 0xFF && (a[2] & 0xF0) == 0x00)
        return false;
    // 6to4 (2002::/16) carries its relay's IPv4 address.
    if (a[0] == 0x20 && a[1] == 0x02)
        return isPublicIpv4(embeddedIpv4(a, 2));
    if (a[0] == 0x5F && a[1] == 0x00) // segment routing identifiers 5f00::/16
        return false;
    if ((a[0] & 0xFE) == 0xFC) // unique local fc00::/7
        return false;
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) // link-local fe80::/10
        return false;
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0xC0) // the former site-local fec0::/10
        return false;
    if (a[0] == 0xFF) // multicast
        return false;
    return true;
}

bool isPublicAddress(std::string_view numeric)
{
    if (numeric.find(':') != std::string_view::npos) {
        const auto address = parseIpv6(numeric);
        return address && isPublicIpv6(*address);
    }
    const std::vector<std::string_view> parts = split(numeric, '.');
    if (parts.size() != 4)
        return false;
    for (std::string_view part : parts) {
        if (part.empty() || part.size() > 3)
            return false;
        for (char c : part) {
            if (!isDigit(c))
                return false;
        }
    }
    const auto address = ipv4FromParts(parts);
    return address && isPublicIpv4(*address);
}

bool isPublicHost(std::string_view host)
{
    if (host.empty() || host.size() > 255)
        return false;
    if (host.front() == '[') {
        // A zone ("%eth0") only ever names a link-local address.
        if (host.back() != ']' || host.find('%') != std::string_view::npos)
            return false;
        const auto address = parseIpv6(host.substr(1, host.size() - 2));
        return address && isPublicIpv6(*address);
    }
    std::string name;
    name.reserve(host.size());
    for (char c : host)
        name += lower(c);
    // "host." is the same host as "host" to a resolver.
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    const std::vector<std::string_view> labels = split(name, '.');
    // A host whose last label is a number is an IPv4 address to every parser, or no host at all.
    if (isNumericLabel(labels.back())) {
        const auto address = ipv4FromParts(labels);
        return address && isPublicIpv4(*address);
    }
    return isPublicName(name);
}
