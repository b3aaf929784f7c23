/*
 * Checks sanitizeHtml, which rebuilds feed HTML keeping only listed elements and attributes,
 * resolves links against an optional base, and rewrites each kept image into the program's own
 * image address. It also checks pageImageAddress and readPageImageAddress, which carry an image
 * address and its host rule there and back, and escapeHtml. Kept and hostile inputs run as named
 * parameterised cases with exact expected output, and the hostile outputs are also scanned for
 * leftover active markup. Further tests cover relative links, host rules for images, deep nesting,
 * invalid UTF-8 and control characters.
 */
#include "foundation/html_sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

std::string lower(std::string text)
{
    // Passing the byte as unsigned char keeps negative char values away from tolower, for which
    // they are undefined.
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// name becomes the test name, so it must be unique and made only of letters, digits and
// underscores.
struct Case {
    const char *name;
    const char *input;
    const char *expected;
};

class SanitizeHtmlKeeps : public testing::TestWithParam<Case> {};

TEST_P(SanitizeHtmlKeeps, SafeMarkup)
{
    EXPECT_EQ(sanitizeHtml(GetParam().input), GetParam().expected);
}

// An image's src is percent-encoded into the program's address with the public rule, and a percent
// height is kept. Unquoted values gain double quotes, and align's value is lowercased. An unknown
// element is dropped but its text is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeHtmlKeeps,
    testing::Values(
        Case{"PlainText", "Just text, nothing else", "Just text, nothing else"}, Case{"Empty", "", ""},
        Case{"TextMarkup", "<p>One <b>bold</b> and <em>em</em><br>line</p>",
             "<p>One <b>bold</b> and <em>em</em><br>line</p>"},
        Case{"WebLink", "<a href=\"https://example.com/a?b=1&amp;c=2\" title=\"T\">x</a>",
             "<a href=\"https://example.com/a?b=1&amp;c=2\" title=\"T\">x</a>"},
        Case{"MailLink", "<a href=\"mailto:someone@example.com\">mail</a>",
             "<a href=\"mailto:someone@example.com\">mail</a>"},
        Case{"Image", "<img src=\"http://example.com/p.png\" alt=\"p\" width=\"20\" height=\"10%\">",
             "<img src=\"zandrel-image:public/http%3A%2F%2Fexample.com%2Fp.png\" alt=\"p\" width=\"20\" "
             "height=\"10%\">"},
        Case{"ListsAndTables",
             "<ul><li>a</li></ul><table border=1><tr><td colspan=2 align=CENTER>c</td></tr></table>",
             "<ul><li>a</li></ul><table border=\"1\"><tr><td colspan=\"2\" "
             "align=\"center\">c</td></tr></table>"},
        Case{"EntitiesStayText", "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;",
             "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;"},
        Case{"UnknownElementKeepsText", "<article><section>inner</section></article>", "inner"},
        Case{"UppercaseTags", "<P><B>x</B></P>", "<p><b>x</b></p>"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

class SanitizeHtmlRemoves : public testing::TestWithParam<Case> {};

// Each hostile input must come out as the expected text, and nothing that can run or restyle must be
// left in it whatever the exact form.
TEST_P(SanitizeHtmlRemoves, HostileMarkup)
{
    const std::string out = sanitizeHtml(GetParam().input);
    EXPECT_EQ(out, GetParam().expected);
    // The scan runs on a lowercased copy, so mixed-case leftovers are caught too. Because it
    // matches plain substrings, a new case whose kept text holds " on", " id=" and the like would
    // fail even when harmless.
    const std::string low = lower(out);
    for (const char *bad : {"<script", "<style", "<iframe", "<svg", "<form", "<meta", "<base", "<object",
                            "<embed", "javascript:", " on", "style=", " id=", " class=", " name=", "<!--"})
        EXPECT_EQ(low.find(bad), std::string::npos) << bad << " in " << out;
}

// In NestedScriptTrick, the script element and the broken fragment go, and the stray ">" is
// escaped, so no tag re-forms. A stray quote and ">" become entities, and a single-quoted title is
// re-quoted with its content escaped. Unmatched closing tags are dropped, a width that isn't a
// plain number is removed, and a scheme split by an encoded tab is still seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeHtmlRemoves,
    testing::Values(
        Case{"Script", "before<script>alert(1)</script>after", "beforeafter"},
        Case{"ScriptUppercase", "<SCRIPT SRC=http://evil/x.js></SCRIPT>ok", "ok"},
        Case{"ImageOnError", "<img src=\"http://example.com/x.png\" onerror=\"alert(1)\">",
             "<img src=\"zandrel-image:public/http%3A%2F%2Fexample.com%2Fx.png\">"},
        Case{"JavascriptHref", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        Case{"JavascriptHrefMixedCaseAndBlanks", "<a href=\"  JaVaScRiPt:alert(1)\">x</a>", "<a>x</a>"},
        Case{"JavascriptHrefWithTabEntity", "<a href=\"jav&#x09;ascript:alert(1)\">x</a>", "<a>x</a>"},
        Case{"DataAndVbscriptSources",
             "<img src=\"data:image/svg+xml;base64,PHN2Zz4=\"><a href=\"vbscript:x\">v</a><a "
             "href=\"file:///etc/passwd\">f</a>",
             "<img><a>v</a><a>f</a>"},
        Case{"StyleAttributeAndElement", "<style>body{display:none}</style><p style=\"color:red\">t</p>",
             "<p>t</p>"},
        Case{"PageIdsAndClasses", "<div id=\"iid:5\" class=\"item_1_1\" name=\"n\">x</div>", "<div>x</div>"},
        Case{"EventHandlers", "<b onclick=\"x()\" onmouseover=\"y()\">b</b>", "<b>b</b>"},
        Case{"NestedScriptTrick", "<scr<script>x</script>ipt>alert(1)</script>", "xipt&gt;alert(1)"},
        Case{"SvgScript", "<svg><script>alert(1)</script><a xlink:href=\"javascript:x\">s</a></svg>t", "t"},
        Case{"MathLink", "<math><mi xlink:href=\"javascript:alert(1)\">m</mi></math>", ""},
        Case{"Frames",
             "<iframe src=\"http://evil/\">inner</iframe><object data=\"x\"></object><embed src=\"y\">", ""},
        Case{"MetaRefreshAndBase",
             "<meta http-equiv=\"refresh\" content=\"0;url=http://evil/\"><base href=\"http://evil/\">text",
             "text"},
        Case{"Form", "<form action=\"http://evil/\"><input name=\"q\"><button>go</button></form>after",
             "after"},
        Case{"AttributeBreakout", "\"><b>x</b>", "&quot;&gt;<b>x</b>"},
        Case{"TitleBreakout", "<a href=\"http://e.com/\" title='\"><script>alert(1)</script>'>t</a>",
             "<a href=\"http://e.com/\" title=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">t</a>"},
        Case{"ClosingThePageDivs", "</div></div><div id=\"iid:1\">fake</div>", "<div>fake</div>"},
        Case{"Comment", "a<!-- <script>x</script> -->b", "ab"},
        Case{"BadNumber", "<img width=\"100px;background:url(x)\" src=\"http://e.com/a\">",
             "<img src=\"zandrel-image:public/http%3A%2F%2Fe.com%2Fa\">"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(SanitizeHtml, RelativeLinksAreResolvedAgainstTheBaseOrDropped)
{
    // The three links are root-relative, relative and scheme-relative.
    const char *html = "<a href=\"/x.html\">a</a><img src=\"pic.png\"><a href=\"//other.example/y\">b</a>";
    // A root-relative link takes the base host's root, a relative one takes the base's folder, and
    // a scheme-relative one takes the base's scheme.
    EXPECT_EQ(sanitizeHtml(html, "http://h.example/news/a.html"),
              "<a href=\"http://h.example/x.html\">a</a><img "
              "src=\"zandrel-image:public/http%3A%2F%2Fh.example%2Fnews%2Fpic.png\">"
              "<a href=\"http://other.example/y\">b</a>");
    // With no base, relative href and src values are dropped and the elements are kept.
    EXPECT_EQ(sanitizeHtml(html), "<a>a</a><img><a>b</a>");
    // A base that is no web address does not make a relative link usable.
    EXPECT_EQ(sanitizeHtml("<a href=\"x\">a</a>", "javascript:alert(1)"), "<a>a</a>");
}

// Images named by a feed are kept only from public hosts, unless the feed itself came from a host that
// is not; every image kept is named by the program's own address for it, which carries the rule.
TEST(SanitizeHtml, ImagesOnlyFromPublicHostsUnlessEveryHostIsAllowed)
{
    // The input holds several spellings of hosts that aren't public, a relative image, a
    // backslash-at form, and two public images.
    const std::string html =
        "<img src=\"http://192.168.1.1/apply.cgi?reboot=1\" alt=\"r\">"
        "<img src=\"http://127.0.0.1:631/admin\"><img src=\"http://[::1]/\">"
        "<img src=\"http://0x7f000001/\"><img src=\"//169.254.169.254/latest\">"
        "<img src=\"http://localhost./x\"><img src=\"/own.png\"><img src=\"http://198.18.0.1/x\">"
        "<img src=\"http://127.0.0.1\\@img.example/x.png\">"
        "<img src=\"http://img.example:8080/a.png\"><img src=\"https://cdn.example/b.png\">";
    // Under the public rule with a base host that isn't public, every such image loses its src,
    // including the relative one, which resolves to the feed's host. alt is kept, and public
    // images keep their ports.
    EXPECT_EQ(sanitizeHtml(html, "http://10.0.0.5/feed/", ImageHosts::Public),
              "<img alt=\"r\"><img><img><img><img><img><img><img><img>"
              "<img src=\"" +
                  pageImageAddress("http://img.example:8080/a.png", ImageHosts::Public) + "\"><img src=\"" +
                  pageImageAddress("https://cdn.example/b.png", ImageHosts::Public) + "\">");

    // A home server's feed shows its own images, from its own host and port only; public ones keep the
    // public rule.
    EXPECT_EQ(sanitizeHtml("<img src=\"/own.png\"><img src=\"http://0x7f000001/\"><img "
                           "src=\"http://10.0.0.5:8080/x.png\"><img src=\"http://img.example/a.png\">",
                           "http://10.0.0.5/feed/", ImageHosts::Any, std::string("10.0.0.5:80")),
              "<img src=\"" + pageImageAddress("http://10.0.0.5/own.png", ImageHosts::Any) +
                  "\"><img><img><img src=\"" +
                  pageImageAddress("http://img.example/a.png", ImageHosts::Public) + "\">");
}

// The program's picture address carries the web address and its host rule there and back; nothing else
// reads as one, and a public-only address naming a host that is not public is refused when read.
TEST(PageImageAddress, CarriesTheAddressAndItsRule)
{
    const std::string url = "https://img.example:8443/a b/\xc3\xa9.png?x=1&y=%41#f";
    const std::string address = pageImageAddress(url, ImageHosts::Public);
    // The address holds none of the characters that would end an attribute or split a web address.
    EXPECT_EQ(address.find_first_of("\"'<>&? #\\"), std::string::npos) << address;
    const auto read = readPageImageAddress(address);
    ASSERT_TRUE(read);
    // Reading the address back normalises it: a space becomes %20 and non-ASCII bytes become
    // lowercase escapes, while the existing %41, the query and the fragment stay.
    EXPECT_EQ(read->url, "https://img.example:8443/a%20b/%c3%a9.png?x=1&y=%41#f");
    EXPECT_EQ(read->hosts, ImageHosts::Public);
    // The Any rule keeps a host that isn't public.
    const auto any = readPageImageAddress(pageImageAddress("http://127.0.0.1/x.png", ImageHosts::Any));
    ASSERT_TRUE(any);
    EXPECT_EQ(any->url, "http://127.0.0.1/x.png");
    EXPECT_EQ(any->hosts, ImageHosts::Any);

    // Refused: a public-only address whose host isn't public, the backslash-at form even under
    // Any, a file address, an unknown rule, a cut or non-hex escape, a plain web address, an empty
    // payload and an empty string.
    for (const std::string &refused :
         {pageImageAddress("http://127.0.0.1/x.png", ImageHosts::Public),
          pageImageAddress("http://127.0.0.1\\@img.example/x.png", ImageHosts::Any),
          pageImageAddress("file:///etc/passwd", ImageHosts::Any),
          std::string("zandrel-image:other/http%3A%2F%2Fh"),
          std::string("zandrel-image:public/http%3A%2F%2Fh%2"),
          std::string("zandrel-image:public/http%3A%2F%2Fh%zz"), std::string("http://img.example/x.png"),
          std::string("zandrel-image:"), std::string()})
        EXPECT_FALSE(readPageImageAddress(refused)) << refused;
}

TEST(SanitizeHtml, DeepNestingAndBadBytesEndInBoundedSafeText)
{
    // The input has 5000 openings and no closing tags. The output must hold no script and be
    // shorter, whatever depth limit applies.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    deep += "bottom<script>x</script>";
    const std::string out = sanitizeHtml(deep);
    EXPECT_EQ(out.find("<script"), std::string::npos);
    EXPECT_LT(out.size(), deep.size());

    // The literal is split because "\xFFb" would read as a single hex escape. The invalid byte
    // becomes the UTF-8 replacement character.
    EXPECT_EQ(sanitizeHtml("a\xFF"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(EscapeHtml, EscapesEveryMarkupCharacter)
{
    // & is escaped even inside an existing entity, so the text shows literally, and a single quote
    // becomes &#39;.
    EXPECT_EQ(escapeHtml("<a href=\"x\" title='y'>&amp;</a>"),
              "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
    EXPECT_EQ(escapeHtml("plain %url% text"), "plain %url% text");
    EXPECT_EQ(escapeHtml("bad\xC0"), "bad\xEF\xBF\xBD");
}

TEST(EscapeHtml, ControlCharactersBecomeTheReplacementCharacter)
{
    using namespace std::string_literals;
    // The s suffix builds a std::string, so the embedded NUL is kept. The splits stop hex escapes
    // from swallowing the following letters. NUL, 0x01, ESC and DEL are replaced, and "[31m" stays
    // as text.
    EXPECT_EQ(escapeHtml("a\0b\x01"
                         "c\x1B[31m\x7F"s),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xEF\xBF\xBD[31m\xEF\xBF\xBD");
    // Tab, line feed and carriage return are kept.
    EXPECT_EQ(escapeHtml("tab\tline\nreturn\r"), "tab\tline\nreturn\r");
    // sanitizeHtml applies the same replacement to text inside markup.
    EXPECT_EQ(sanitizeHtml("<p>before\0after</p>"s), "<p>before\xEF\xBF\xBD"
                                                     "after</p>");
}

} // namespace
