// Outside text through the foundation's readers: UTF-8 repair, charset conversion, Base64, feed dates,
// link resolution and the XML entry point. Aborts when an invariant breaks.
#include "foundation/base64.h"
#include "foundation/feed_date.h"
#include "foundation/public_address.h"
#include "foundation/url_utils.h"
#include "foundation/ustring.h"
#include "foundation/xml_parser.h"
#include "foundation/xpath.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);

    // makeValidUtf8 is the reference for the checks that follow. Its output must be valid, it must
    // leave valid input unchanged, and it must equal what a round trip through wide and UTF-16
    // strings makes of the same raw input.
    const std::string valid = makeValidUtf8(in);
    check(isValidUtf8(valid));
    check(!isValidUtf8(in) || valid == in);
    // Cutting at half the size must never leave a partial sequence behind.
    check(isValidUtf8(truncateUtf8(in, size / 2)));
    check(wideToUtf8(utf8ToWide(in)) == valid);
    check(utf16ToUtf8(utf8ToUtf16(in)) == valid);

    for (const char *charset : {"windows-1251", "UTF-16LE", "Shift_JIS"}) {
        std::string converted;
        // Every conversion must succeed and give valid UTF-8, whatever bytes come in.
        check(UString::convert(in, converted, charset));
        check(isValidUtf8(converted));
    }

    std::string decoded;
    // Decoding what was just encoded must give the input back exactly. The raw input is then
    // decoded too, with its result ignored, just to run the decoder on any text.
    check(base64Decode(base64Encode(in), decoded) != kBase64NullArgument);
    check(decoded == in);
    base64Decode(in, decoded);

    // -1 is the lowest result allowed, so any value below it aborts.
    check(parseRfc822Date(in) >= -1);
    check(parseIso8601Date(in) >= -1);

    // Any address resolved against the fixed base must pass isAllowedUrl.
    if (const auto resolved = resolveUrl("http://h/a/b?q", in))
        check(isAllowedUrl(*resolved));

    // The host rule and the log's credential rule read any text.
    (void)isPublicHost(in);
    (void)isPublicAddress(in);
    if (hasPublicHost(in))
        check(urlHost(in).has_value());
    const std::string hidden = withoutCredentials(in);
    // Hiding credentials may add at most three bytes per two bytes of input, plus three. For 10
    // bytes that is 10 + 3*(5+1) = 28.
    check(hidden.size() <= in.size() + 3 * (in.size() / 2 + 1));
    // Without an '@' there is nothing to hide, so the text must come back unchanged.
    if (in.find('@') == std::string_view::npos)
        check(hidden == in);

    if (XmlDocument doc = parseXmlMemory(in)) {
        XPathContext ctxt = createXPathContext(doc.get());
        std::string text;
        // Any title text pulled out by the XPath query must be valid UTF-8.
        if (getXPathText(doc.get(), ctxt.get(), "//*[local-name()='title']", text))
            check(isValidUtf8(text));
    }
    return 0;
}
