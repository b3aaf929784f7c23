/*
 * Tests the logic behind the preferences dialog. Field checks return each problem next to the
 * field it belongs to, with its message. Separate predicates decide which proxy addresses and font
 * sizes are accepted. Conversions between stored preferences and form values are tested in both
 * directions, along with the enabling of the dialog's controls and the text shown for a byte size.
 */
#include "ui/logic/prefs_form.h"

#include <gtest/gtest.h>

namespace {

// A form that passes every check; each table case changes it from here, so any problem reported
// comes from that change alone.
PrefsFormValues validForm()
{
    PrefsFormValues form;
    form.font = "Arial, sans-serif";
    form.fontSize = "medium";
    return form;
}

// change is a lambda without captures, so it converts to a plain function pointer. The expected
// problems are compared as a whole vector, so their order matters too.
struct CheckCase {
    const char *name;
    void (*change)(PrefsFormValues &);
    std::vector<FieldProblem> expected;
};

const std::string controlMessage = "Line breaks and control characters are not allowed.";
const std::string proxyMessage = "Enter the proxy's address, or untick \"Use proxy\".";

TEST(PrefsFormCheck, Table)
{
    // Lengths are counted in characters, not bytes: 255 'a' plus the two-byte é is 257 bytes but
    // 256 characters and passes, while one more 'a' makes 257 characters and fails. Besides ASCII
    // controls and DEL, the C1 next-line character and U+2028 are refused too.
    const CheckCase cases[] = {
        {"valid", [](PrefsFormValues &) {}, {}},
        {"font with a line break",
         [](PrefsFormValues &f) { f.font = "Arial\nX"; },
         {{PrefsField::font, controlMessage}}},
        {"font with a carriage return",
         [](PrefsFormValues &f) { f.font = "Arial\r"; },
         {{PrefsField::font, controlMessage}}},
        {"size with a tab",
         [](PrefsFormValues &f) { f.fontSize = "large\t"; },
         {{PrefsField::fontSize, controlMessage}}},
        {"size with DEL",
         [](PrefsFormValues &f) { f.fontSize = "x\x7F"; },
         {{PrefsField::fontSize, controlMessage}}},
        {"font with a C1 line break",
         [](PrefsFormValues &f) { f.font = "a\xC2\x85"; },
         {{PrefsField::font, controlMessage}}},
        {"font with a line separator",
         [](PrefsFormValues &f) { f.font = "a\xE2\x80\xA8"; },
         {{PrefsField::font, controlMessage}}},
        {"font of 256 characters",
         [](PrefsFormValues &f) { f.font = std::string(255, 'a').append("\xC3\xA9"); },
         {}},
        {"font of 257 characters",
         [](PrefsFormValues &f) { f.font = std::string(256, 'a').append("\xC3\xA9"); },
         {{PrefsField::font, "At most 256 characters."}}},
        {"proxy with an empty address",
         [](PrefsFormValues &f) { f.useProxy = true; },
         {{PrefsField::proxyUrl, proxyMessage}}},
        {"proxy with blanks only",
         [](PrefsFormValues &f) { f.useProxy = true, f.proxyUrl = "   "; },
         {{PrefsField::proxyUrl, proxyMessage}}},
        {"no proxy, empty address", [](PrefsFormValues &f) { f.useProxy = false, f.proxyUrl = ""; }, {}},
        {"proxy address of 513 characters",
         [](PrefsFormValues &f) { f.proxyUrl = std::string(513, 'p'); },
         {{PrefsField::proxyUrl, "At most 512 characters."}}},
        {"proxy address with a line break",
         [](PrefsFormValues &f) { f.useProxy = true, f.proxyUrl = "a\nb"; },
         {{PrefsField::proxyUrl, controlMessage}}},
        {"every field at once",
         [](PrefsFormValues &f) {
             // Three fields go wrong at once, and the problems come back in the order proxy
             // address, font, size.
             f.useProxy = true;
             f.font = "\x01";
             f.fontSize = "\n";
         },
         {{PrefsField::proxyUrl, proxyMessage},
          {PrefsField::font, controlMessage},
          {PrefsField::fontSize, controlMessage}}},
    };
    // Each case gets a fresh valid form, so no change carries over to the next row.
    for (const CheckCase &c : cases) {
        PrefsFormValues form = validForm();
        c.change(form);
        EXPECT_EQ(checkPrefsForm(form), c.expected) << c.name;
    }
}

const std::string badProxyMessage =
    "Not a proxy address: a host without blanks and a port from 1 to 65535, as the form above shows.";
const std::string badSizeMessage = "Enter a size such as 12pt, 16px, 1.2em, 110% or medium.";

TEST(PrefsFormCheck, AProxyAddressAndAFontSizeThatCannotWorkAreRefusedNextToTheirFields)
{
    // In "both", "h:0" fails on its port and "12" fails for having no unit, and the two problems
    // come back in one result.
    const CheckCase cases[] = {
        {"the address a user typed",
         [](PrefsFormValues &f) { f.useProxy = true, f.proxyUrl = "ht!tp://bad host:99999"; },
         {{PrefsField::proxyUrl, badProxyMessage}}},
        // Ticking the box later would use it: a kept address is checked as well.
        {"a bad address kept with the box unticked",
         [](PrefsFormValues &f) { f.useProxy = false, f.proxyUrl = "bad host"; },
         {{PrefsField::proxyUrl, badProxyMessage}}},
        {"a letter size",
         [](PrefsFormValues &f) { f.fontSize = "abc"; },
         {{PrefsField::fontSize, badSizeMessage}}},
        {"both",
         [](PrefsFormValues &f) { f.useProxy = true, f.proxyUrl = "h:0", f.fontSize = "12"; },
         {{PrefsField::proxyUrl, badProxyMessage}, {PrefsField::fontSize, badSizeMessage}}},
        {"a good address and size",
         [](PrefsFormValues &f) {
             // A user name and password before the host, and a port such as 3128, are accepted.
             f.useProxy = true, f.proxyUrl = "http://u:p@proxy.lan:3128", f.fontSize = "12pt";
         },
         {}},
    };
    for (const CheckCase &c : cases) {
        PrefsFormValues form = validForm();
        c.change(form);
        EXPECT_EQ(checkPrefsForm(form), c.expected) << c.name;
    }
}

TEST(PrefsFormCheck, ProxyAddresses)
{
    // Accepted are the http, https, socks5 and socks5h schemes in any letter case, user info that
    // may itself hold @ and : (as the socks5h case shows), a host or a bracketed IPv6 address, an
    // optional port, a trailing slash, and blanks around the whole. Refused are an ftp scheme, a
    // port of 0 or 99999, an empty or non-numeric port, a blank inside the host, a missing host,
    // and a broken bracketed address.
    const std::pair<const char *, bool> cases[] = {
        {"proxy:3128", true},
        {"proxy", true},
        {" 127.0.0.1:8080 ", true},
        {"http://proxy.example.org:80/", true},
        {"HTTPS://proxy:443", true},
        {"socks5h://user:p@ss:w@rd@10.0.0.1:1080", true},
        {"[::1]:3128", true},
        {"socks5://[fe80::1]", true},
        {"ht!tp://bad host:99999", false},
        {"ftp://proxy:21", false},
        {"proxy:99999", false},
        {"proxy:0", false},
        {"proxy:", false},
        {"proxy:80x", false},
        {"bad host:80", false},
        {"http://", false},
        {"user@", false},
        {"[::1", false},
        {"[zz]:80", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(isProxyAddress(text), valid) << text;
}

TEST(PrefsFormCheck, FontSizes)
{
    // An empty size passes, keywords match in any letter case, and blanks around the text are
    // ignored. A number must be positive and followed directly by pt, px, em or %, so "12", "12
    // pt", "12pts" and a bare "pt" fail.
    const std::pair<const char *, bool> cases[] = {
        {"", true},     {"medium", true}, {"XX-Large", true}, {"smaller", true}, {"12pt", true},
        {"16px", true}, {"1.2em", true},  {"110%", true},     {" 9pt ", true},   {"abc", false},
        {"12", false},  {"0pt", false},   {"-3px", false},    {"12 pt", false},  {"12pts", false},
        {"pt", false},  {"huge", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(isFontSize(text), valid) << '"' << text << '"';
}

TEST(PrefsForm, ProxyTypeRadioFromAndToTheStoredType)
{
    PreferenceValues stored;
    // Stored type 5 maps to the second radio button, while 0, 4 and 7 all map to the first. Going
    // back, index 1 writes 5 and index 0 writes 0, so a stored 4 or 7 becomes 0 once written.
    for (const auto &[type, index] : {std::pair{0, 0}, {5, 1}, {4, 0}, {7, 0}}) {
        stored.proxyType = type;
        EXPECT_EQ(prefsFormFrom(stored).proxyTypeIndex, index) << type;
    }
    PrefsFormValues form;
    form.proxyTypeIndex = 1;
    EXPECT_EQ(preferenceValuesFrom(form).proxyType, 5);
    form.proxyTypeIndex = 0;
    EXPECT_EQ(preferenceValuesFrom(form).proxyType, 0);
}

TEST(PrefsForm, EveryOtherValueRoundTrips)
{
    // Every field set here survives the trip to the form and back. proxyTunnel is left at its
    // default because, as the next test shows, it does not survive that trip.
    PreferenceValues stored;
    stored.confirmDeleteChannel = false;
    stored.confirmDeleteFolder = true;
    stored.minimiseToTray = true;
    stored.useProxy = true;
    stored.proxyUrl = "u:p@h:1";
    stored.proxyType = 5;
    stored.font = "Serif";
    stored.hiliteNewItems = false;
    stored.newItemHiliteColor = 0x123456;
    stored.fontSize = "small";
    EXPECT_EQ(preferenceValuesFrom(prefsFormFrom(stored)), stored);
}

// The form has no tunnel: what Close writes turns it off, whatever the file held.
TEST(PrefsForm, CloseTurnsTheProxyTunnelOff)
{
    PreferenceValues stored;
    stored.useProxy = true;
    stored.proxyTunnel = true;
    const PreferenceValues written = preferenceValuesFrom(prefsFormFrom(stored));
    EXPECT_FALSE(written.proxyTunnel);
    EXPECT_TRUE(written.useProxy);
}

TEST(PrefsForm, Enabling)
{
    PrefsFormValues form;
    form.useProxy = false;
    form.hiliteNewItems = true;
    EXPECT_EQ(prefsEnabling(form, 0, true, false),
              (PrefsEnabling{false, true, false, true, false, true, false}));
    form.useProxy = true;
    form.hiliteNewItems = false;
    // No tray: the box is off with its hint; a refresh running: Compact waits with its hint.
    EXPECT_EQ(prefsEnabling(form, 10, false, true),
              (PrefsEnabling{true, false, true, false, true, false, true}));
    // With the tray present and no refresh running, a false fifth argument still leaves Compact
    // disabled.
    EXPECT_FALSE(prefsEnabling(form, 10, true, false, false).compact);
}

TEST(PrefsForm, ByteSizes)
{
    // Below 1024 the count is shown in bytes. Above that it is divided by 1024 until it drops
    // below 1024, and shown with two decimals below 10, one below 100 and none from there on,
    // always cut rather than rounded. So 2047 bytes is 1.999 KB and shows "1.99", 13*1024+100 is
    // about 13.1 KB and shows "13.0", and 2^64-1 bytes, just under 16 EB, shows "15.9 EB".
    const std::pair<std::uint64_t, const char *> cases[] = {
        {0, "0 bytes"},
        {532, "532 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {2047, "1.99 KB"}, // cut, not rounded
        {13 * 1024 + 100, "13.0 KB"},
        {130 * 1024, "130 KB"},
        {1023 * 1024 + 1023, "1023 KB"},
        {1024 * 1024, "1.00 MB"},
        {5ull * 1024 * 1024 * 1024 + 512ull * 1024 * 1024, "5.50 GB"},
        {~0ull, "15.9 EB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatByteSize(bytes), text) << bytes;
}

} // namespace
