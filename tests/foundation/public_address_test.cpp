/*
 * Tests whether a host counts as public, in three entry points: hasPublicHost on whole URLs,
 * isPublicAddress on the numeric text a resolver writes, and isPublicHost on a host as written.
 * The URL tables cover loopback, private, shared, link-local, multicast, reserved and
 * special-purpose blocks in every numeric spelling the URL parser accepts, IPv6 forms that carry
 * an IPv4 address, local names, malformed hosts, and public hosts at the edges of refused blocks.
 * The last test shows how urlOrigin and urlHost normalise a URL, which is the form the host checks
 * see.
 */
#include "foundation/public_address.h"
#include "foundation/url_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: the URL passed to hasPublicHost and the verdict it must get.
struct HostCase {
    std::string url;
    bool isPublic;
};

// Prints the URL and the expected verdict, so a failing row names itself in the test output
// instead of showing raw struct bytes.
void PrintTo(const HostCase &c, std::ostream *os)
{
    *os << c.url << (c.isPublic ? " public" : " refused");
}

// Through the URL parser the program uses for every address, so that each form is judged the way the
// sanitiser, the page and the transfers see it.
class PublicHostOfUrl : public testing::TestWithParam<HostCase> {};

// Every instantiation below runs this one check over its own list, so a new form is added as a row
// rather than as a new test.
TEST_P(PublicHostOfUrl, Table)
{
    EXPECT_EQ(hasPublicHost(GetParam().url), GetParam().isPublic);
}

// One loopback address written in hex of either case, decimal, octal, shortened, zero-padded, with
// a trailing dot, percent-encoded and in several IPv6 forms; each spelling must be refused, so no
// notation the parser accepts slips past the check.
INSTANTIATE_TEST_SUITE_P(
    Loopback, PublicHostOfUrl,
    testing::Values(HostCase{"http://127.0.0.1/", false}, HostCase{"http://0x7f000001/", false},
                    HostCase{"http://0X7F000001/", false}, HostCase{"http://2130706433/", false},
                    HostCase{"http://0177.0.0.1/", false}, HostCase{"http://017700000001/", false},
                    HostCase{"http://127.1/", false}, HostCase{"http://127.0.1/", false},
                    HostCase{"http://0x7f.1/", false}, HostCase{"http://127.000.000.001/", false},
                    HostCase{"http://127.0.0.1./", false},
                    HostCase{"http://127.255.255.254:631/admin", false},
                    HostCase{"https://%31%32%37.0.0.1/", false}, HostCase{"http://[::1]/", false},
                    HostCase{"http://[0:0:0:0:0:0:0:1]/", false},
                    HostCase{"http://[::ffff:127.0.0.1]/", false}, HostCase{"http://[::ffff:7f00:1]/", false},
                    HostCase{"http://[::127.0.0.1]/", false}));

// Private, shared, link-local and unique-local blocks, also reached as a single number, as
// IPv4-mapped IPv6, behind a translation prefix and behind a 6to4 prefix; a bracketed address with
// a zone id is refused as well.
INSTANTIATE_TEST_SUITE_P(
    PrivateSharedLinkLocal, PublicHostOfUrl,
    testing::Values(HostCase{"http://10.0.0.1/", false}, HostCase{"http://[::ffff:10.0.0.1]/", false},
                    HostCase{"http://[::ffff:a00:1]/", false}, HostCase{"http://167772161/", false},
                    HostCase{"http://172.16.0.1/", false}, HostCase{"http://172.31.255.255/", false},
                    HostCase{"http://192.168.1.1/apply.cgi?reboot=1", false},
                    HostCase{"http://169.254.169.254/latest/meta-data/", false},
                    HostCase{"http://0xa9fea9fe/", false}, HostCase{"http://2852039166/", false},
                    HostCase{"http://[::ffff:169.254.169.254]/", false},
                    HostCase{"http://100.64.0.1/", false}, HostCase{"http://100.127.255.255/", false},
                    HostCase{"http://[fd00::1]/", false}, HostCase{"http://[fc00::1]/", false},
                    HostCase{"http://[fe80::1]/", false}, HostCase{"http://[fe80::1%25eth0]/", false},
                    HostCase{"http://[fec0::1]/", false}, HostCase{"http://[64:ff9b::a00:1]/", false},
                    HostCase{"http://[2002:c0a8:101::1]/", false}));

// A host of just "0" is refused like the all-zero dotted address, next to multicast and the
// reserved top of the IPv4 space.
INSTANTIATE_TEST_SUITE_P(
    MulticastUnspecifiedReserved, PublicHostOfUrl,
    testing::Values(HostCase{"http://0/", false}, HostCase{"http://0.0.0.0/", false},
                    HostCase{"http://[::]/", false}, HostCase{"http://224.0.0.1/", false},
                    HostCase{"http://239.255.255.250:1900/", false}, HostCase{"http://[ff02::1]/", false},
                    HostCase{"http://240.0.0.1/", false}, HostCase{"http://255.255.255.255/", false}));

// Names under localhost are refused at any depth, in any letter case, with a port and with or
// without a trailing dot.
INSTANTIATE_TEST_SUITE_P(
    LocalNames, PublicHostOfUrl,
    testing::Values(HostCase{"http://localhost/", false}, HostCase{"http://localhost./", false},
                    HostCase{"http://LOCALHOST:8080/", false}, HostCase{"http://printer.localhost/", false},
                    HostCase{"http://a.b.localhost./", false},
                    // Full-width letters that an IDN-aware browser maps to "localhost".
                    HostCase{"http://\xef\xbd\x8c\xef\xbd\x8f\xef\xbd\x83\xef\xbd\x81\xef\xbd\x8c\xef\xbd\x88"
                             "\xef\xbd\x8f\xef\xbd\x93\xef\xbd\x94/",
                             false}));

// The rest of the special-purpose registries' blocks that are not reachable from everywhere, each at
// its edges, and the IPv6 forms that carry a local IPv4 address to a translator or a tunnel.
INSTANTIATE_TEST_SUITE_P(
    SpecialPurpose, PublicHostOfUrl,
    testing::Values(HostCase{"http://198.18.0.1/", false}, HostCase{"http://198.19.255.255/", false},
                    HostCase{"http://198.17.255.255/", true}, HostCase{"http://198.20.0.0/", true},
                    HostCase{"http://192.0.0.1/", false}, HostCase{"http://192.0.0.255/", false},
                    HostCase{"http://192.0.1.0/", true}, HostCase{"http://192.0.2.1/", false},
                    HostCase{"http://198.51.100.7/", false}, HostCase{"http://203.0.113.9/", false},
                    HostCase{"http://192.88.99.1/", false}, HostCase{"http://203.0.114.1/", true},
                    HostCase{"http://[64:ff9b:1::a00:1]/", false},
                    HostCase{"http://[64:ff9b:1:ffff::8.8.8.8]/", false},
                    HostCase{"http://[64:ff9b::8.8.8.8]/", true},
                    HostCase{"http://[::ffff:0:7f00:1]/", false},
                    HostCase{"http://[::ffff:0:808:808]/", false}, HostCase{"http://[2001::1]/", false},
                    HostCase{"http://[2001:0:4136:e378:8000:63bf:3fff:fdd2]/", false},
                    HostCase{"http://[2001:2::1]/", false}, HostCase{"http://[2001:1ff::1]/", false},
                    HostCase{"http://[2001:db8::1]/", false}, HostCase{"http://[3fff::1]/", false},
                    HostCase{"http://[100::1]/", false}, HostCase{"http://[100:0:0:1::1]/", false},
                    HostCase{"http://[5f00::1]/", false}, HostCase{"http://[2001:200::1]/", true},
                    HostCase{"http://[2001:db9::1]/", true}, HostCase{"http://[100:0:0:2::1]/", true}));

// A host no parser reads the same way as a name or an address is refused too.
INSTANTIATE_TEST_SUITE_P(Malformed, PublicHostOfUrl,
                         testing::Values(HostCase{"http://256.0.0.1/", false},
                                         HostCase{"http://1.2.3.4.5/", false},
                                         HostCase{"http://4294967296/", false},
                                         HostCase{"http://foo.0x7f/", false},
                                         HostCase{"http://08.0.0.1/", false}, HostCase{"not a url", false},
                                         HostCase{"http://127.0.0.1\\@evil.example/", false},
                                         HostCase{"file:///etc/passwd", false}));

// The public rows sit just outside refused blocks, so a range boundary that is off by one fails
// here; a name that merely starts with "localhost", an underscore in a label, a punycode label and
// a public address written in hex all stay public.
INSTANTIATE_TEST_SUITE_P(
    Public, PublicHostOfUrl,
    testing::Values(HostCase{"http://example.com/a.png", true},
                    HostCase{"https://img.example.org:8443/x", true}, HostCase{"http://example.com./x", true},
                    HostCase{"http://xn--bcher-kva.example/", true},
                    HostCase{"http://localhost.example.com/", true},
                    HostCase{"http://my_host.example/", true}, HostCase{"http://93.184.216.34/", true},
                    HostCase{"http://1.1.1.1/", true}, HostCase{"http://0x01010101/", true},
                    HostCase{"http://172.32.0.1/", true}, HostCase{"http://172.15.255.255/", true},
                    HostCase{"http://192.169.0.1/", true}, HostCase{"http://100.63.255.255/", true},
                    HostCase{"http://100.128.0.1/", true}, HostCase{"http://169.253.0.1/", true},
                    HostCase{"http://[2606:4700:4700::1111]/", true},
                    HostCase{"http://[::ffff:93.184.216.34]/", true}, HostCase{"http://[fb00::1]/", true}));

// The addresses a transfer actually connects to, as libcurl reports them.
TEST(PublicAddress, NumericAddressesAsTheResolverGivesThem)
{
    // The resolver's own text for local addresses, including mapped, translated and tunnelled IPv6
    // forms, must all be refused.
    for (const char *local :
         {"127.0.0.1", "::1", "10.1.2.3", "::ffff:10.0.0.1", "169.254.169.254", "100.64.0.1", "fd00::1",
          "fe80::1", "0.0.0.0", "::", "224.0.0.251", "ff02::fb", "192.168.0.10", "198.18.0.1", "192.0.0.8",
          "64:ff9b:1::a00:1", "::ffff:0:a00:1", "2001:0:4136:e378:8000:63bf:3fff:fdd2"})
        EXPECT_FALSE(isPublicAddress(local)) << local;
    // An IPv4-mapped public address stays public, so mapping alone is no reason to refuse.
    for (const char *remote : {"93.184.216.34", "2606:4700:4700::1111", "8.8.8.8", "::ffff:8.8.8.8"})
        EXPECT_TRUE(isPublicAddress(remote)) << remote;
    // Only the dotted form a resolver writes; anything else is no address.
    for (const char *junk : {"", "127.1", "0x7f000001", "example.com", "1.2.3", "[::1]", "1.2.3.4 "})
        EXPECT_FALSE(isPublicAddress(junk)) << junk;
}

TEST(PublicAddress, HostsAsWritten)
{
    // An empty host has nothing to judge and is refused.
    EXPECT_FALSE(isPublicHost(""));
    // An unclosed bracket, an empty label and a blank inside a name each leave the host
    // unreadable, so it is refused.
    EXPECT_FALSE(isPublicHost("[::1"));
    EXPECT_FALSE(isPublicHost("a..b"));
    EXPECT_FALSE(isPublicHost("exa mple.com"));
    // Letter case does not matter for names, and a bracketed IPv6 host is judged by its address.
    EXPECT_TRUE(isPublicHost("Example.COM"));
    EXPECT_TRUE(isPublicHost("[2606:4700::1]"));
}

TEST(PublicAddress, OriginsNameSchemeHostAndPort)
{
    // An origin keeps the scheme, the host in lower case and a port only when one is written;
    // path, query and user info are dropped, and a URL with no host has no origin.
    EXPECT_EQ(urlOrigin("http://img.example/a/b.png?x=1"), "http://img.example");
    EXPECT_EQ(urlOrigin("https://u:pw@IMG.example:8443/a"), "https://img.example:8443");
    EXPECT_EQ(urlOrigin("javascript:alert(1)"), std::nullopt);
    // urlHost returns the host as the parser normalises it, so a single hex number comes back
    // dotted; a zone id inside the brackets gives no host at all.
    EXPECT_EQ(urlHost("http://0x7f000001/"), "127.0.0.1");
    EXPECT_EQ(urlHost("http://[fe80::1%25eth0]/"), std::nullopt);
}

} // namespace
