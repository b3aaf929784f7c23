#include "model/relative_links.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    const char *name;
    std::string itemUrl;
    std::string html;
    std::string expected;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixRelativeLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(FixRelativeLinks, RewritesOnlyHrefAndSrcValuesInsideTags)
{
    const LinkCase &c = GetParam();
    EXPECT_EQ(c.expected, fixRelativeLinks(c.html, c.itemUrl));
}

const std::string kItem = "http://h.example/news/a.html";

INSTANTIATE_TEST_SUITE_P(
    Table, FixRelativeLinks,
    testing::Values(
        LinkCase{"relativeSrcAgainstSiteRoot", kItem, R"(<img src="pic.png">)",
                 R"(<img src="http://h.example/pic.png">)"},
        LinkCase{"rootedHref", kItem, R"(<a href="/x.html">x</a>)",
                 R"(<a href="http://h.example/x.html">x</a>)"},
        LinkCase{"parentPath", kItem, R"(<a href="../up.html">)", R"(<a href="http://h.example/up.html">)"},
        LinkCase{"singleQuotesAndSpaces", kItem, "<a  href = 'r.html' >",
                 "<a  href = 'http://h.example/r.html' >"},
        LinkCase{"absoluteUnchanged", kItem, R"(<a href="http://other.example/y">)",
                 R"(<a href="http://other.example/y">)"},
        LinkCase{"mailtoUnchanged", kItem, R"(<a href="mailto:a@b.example">)",
                 R"(<a href="mailto:a@b.example">)"},
        LinkCase{"emptyValueUnchanged", kItem, R"(<a href="">)", R"(<a href="">)"},
        LinkCase{"attributeNameAnyCase", kItem, R"(<a Href="x.html"><IMG SRC="p.gif">)",
                 R"(<a Href="http://h.example/x.html"><IMG SRC="http://h.example/p.gif">)"},
        LinkCase{"itemUrlNotAbsolute", "news/a.html", R"(<img src="pic.png">)", R"(<img src="pic.png">)"},
        // The site root holds "src": it is put in front of the value once and the scan goes on after it.
        LinkCase{"rootContainingSrc", "http://src.h/a", R"(<img src="pic.png"><img src="q.png">)",
                 R"(<img src="http://src.h/pic.png"><img src="http://src.h/q.png">)"},
        LinkCase{"valueContainingSrc", kItem, R"(<img src="img/src/p.png">)",
                 R"(<img src="http://h.example/img/src/p.png">)"},
        LinkCase{"wordsOutsideTagsUntouched", kItem, R"(see href "x" and src=y.png)",
                 R"(see href "x" and src=y.png)"},
        LinkCase{"otherAttributesUntouched", kItem,
                 R"(<img srcset="a.png 2x" data-src="b.png" alt='src="c"'>)",
                 R"(<img srcset="a.png 2x" data-src="b.png" alt='src="c"'>)"},
        LinkCase{"attributeTextLookingLikeHref", kItem, R"(<a title="href=&quot;t&quot;" href="y.html">)",
                 R"(<a title="href=&quot;t&quot;" href="http://h.example/y.html">)"},
        LinkCase{"commentsUntouched", kItem, R"(<!-- <a href="x.html"> --><a href="z">)",
                 R"(<!-- <a href="x.html"> --><a href="http://h.example/z">)"},
        LinkCase{"closingTagsSkipped", kItem, R"(</a href="x">)", R"(</a href="x">)"},
        LinkCase{"unterminatedValueLeftAlone", kItem, R"(<a href="x.html)", R"(<a href="x.html)"},
        LinkCase{"unquotedRelative", kItem, R"(<a href=x.html>)", R"(<a href=http://h.example/x.html>)"},
        // Values that would run script or commands, or read local files, lose their attribute.
        LinkCase{"javascriptRemoved", kItem, R"~(<a class="c" href="javascript:alert(1)">x</a>)~",
                 R"(<a class="c" >x</a>)"},
        LinkCase{"doSchemeRemoved", kItem, R"(<a href="do:delete?id=3">x</a>)", R"(<a >x</a>)"},
        LinkCase{"fileSchemeRemoved", kItem, R"(<img src="file:///etc/passwd">)", R"(<img >)"},
        LinkCase{"blankAndCaseHiddenScheme", kItem, R"(<a href="  JavaScript:x">)", R"(<a >)"},
        LinkCase{"numericReferenceHiddenScheme", kItem, R"(<a href="&#106;avascript:x">)", R"(<a >)"},
        LinkCase{"hexReferenceHiddenScheme", kItem, R"(<a href="&#x6A;avascript&#x3A;x">)", R"(<a >)"},
        LinkCase{"tabInsideScheme", kItem, "<a href=\"java\tscript:x\">", R"(<a >)"},
        LinkCase{"namedTabInsideScheme", kItem, R"(<a href="java&Tab;script&colon;x">)", R"(<a >)"},
        LinkCase{"unknownReferenceBeforeColon", kItem, R"(<a href="java&zz;script:x">)", R"(<a >)"},
        LinkCase{"unquotedJavascript", kItem, R"(<a href=javascript:x>y</a>)", R"(<a >y</a>)"},
        // A relative value stays relative when the item's own address is no web address.
        LinkCase{"doItemUrl", "do://h/a", R"(<a href="x.html">)", R"(<a href="x.html">)"}));

} // namespace
