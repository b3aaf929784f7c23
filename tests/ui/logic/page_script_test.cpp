#include "ui/logic/page_script.h"

#include <gtest/gtest.h>

namespace {

TEST(JsStringLiteral, NothingCanEndTheStringOrTheScript)
{
    EXPECT_EQ(jsStringLiteral("plain"), "\"plain\"");
    EXPECT_EQ(jsStringLiteral("a\"b'c\\d"), "\"a\\\"b\\'c\\\\d\"");
    EXPECT_EQ(jsStringLiteral("</script><!--&"), "\"\\u003c/script\\u003e\\u003c!--\\u0026\"");
    EXPECT_EQ(jsStringLiteral("l1\nl2\r\t\x01"), "\"l1\\u000al2\\u000d\\u0009\\u0001\"");
    EXPECT_EQ(jsStringLiteral("x\xE2\x80\xA8y\xE2\x80\xA9z"), "\"x\\u2028y\\u2029z\"");
    EXPECT_EQ(jsStringLiteral("\xC3\xA9"), "\"\xC3\xA9\"");
    EXPECT_EQ(jsStringLiteral("bad\xFF"), "\"bad\xEF\xBF\xBD\"");
}

TEST(PageScripts, ValuesGoInAsLiterals)
{
    const std::string script = replaceElementScript("iid:5", "<div id=\"iid:5\">\"</div>");
    EXPECT_NE(script.find("getElementById(\"iid:5\")"), std::string::npos);
    EXPECT_NE(script.find("outerHTML=\"\\u003cdiv id=\\\"iid:5\\\"\\u003e\\\"\\u003c/div\\u003e\""),
              std::string::npos);
    EXPECT_NE(removeElementScript("iid:5", true).find("scrollIntoView(true)"), std::string::npos);
    EXPECT_EQ(removeElementScript("iid:5", false).find("scrollIntoView"), std::string::npos);
    const std::string lock = lockLinkScript("do:lock0:5", "Unlock ", true);
    EXPECT_NE(lock.find("+\"1\")"), std::string::npos);
    EXPECT_NE(lock.find("e.innerText=\"Unlock \""), std::string::npos);
}

// The theme's colours go into a style element of their own, made once; the rules are text, never markup.
TEST(PageScripts, StyleSheetGoesInAsTheTextOfItsOwnElement)
{
    const std::string script = styleSheetScript("zandrel-theme", "body { color: #eeeeee; }</style><b>");
    EXPECT_NE(script.find("getElementById(\"zandrel-theme\")"), std::string::npos);
    EXPECT_NE(script.find("s.id=\"zandrel-theme\""), std::string::npos);
    EXPECT_NE(script.find("s.textContent=\"body { color: #eeeeee; }\\u003c/style\\u003e\\u003cb\\u003e\""),
              std::string::npos);
}

// A group's items go in as single-quoted literals that keep their markup as it is: only what could end
// the string or a line of script is escaped, so the script is about as large as the markup.
TEST(PageScripts, GroupIsFilledThroughAHardlyLargerLiteral)
{
    const std::string script =
        fillGroupScript("items:3", "<a href=\"x\">it's \\ 1</a>\n\x01\xE2\x80\xA8\xFF");
    EXPECT_NE(script.find("getElementById(\"items:3\")"), std::string::npos) << script;
    const std::string literal = "zandrelSlices=['";
    const std::size_t at = script.find(literal);
    ASSERT_NE(at, std::string::npos) << script;
    const std::string expected = "<a href=\"x\">it\\'s \\\\ 1</a>\\u000a\\u0001\\u2028\xEF\xBF\xBD'];";
    EXPECT_EQ(script.substr(at + literal.size(), expected.size()), expected);
    const std::string markup(100000, '<');
    // The markup plus a fixed part: the group lookup and the page's filler (made once per page).
    EXPECT_LT(fillGroupScript("items:0", markup).size(), markup.size() + 3000);
}

// A group's slices go to the page in their order, each its own literal; a group without items gets none
// (the page drops it). Every script that looks for an element first puts the slices still waiting in.
TEST(PageScripts, SlicesGoInTheirOrderAndWaitingOnesComeInBeforeAnElementIsSought)
{
    const std::string script = fillGroupScript("items:1", std::vector<std::string>{"<p>a</p>", "<p>b</p>"});
    EXPECT_NE(script.find("zandrelSlices=['<p>a</p>','<p>b</p>'];"), std::string::npos) << script;
    EXPECT_NE(fillGroupScript("items:1", std::string_view()).find("zandrelSlices=[];"), std::string::npos);
    const std::string flush = "if(window.zandrelFlush)window.zandrelFlush();";
    for (const std::string &seeks :
         {replaceElementScript("iid:1", "<p></p>"), removeElementScript("iid:1", true),
          lockLinkScript("do:lock0:1", "Unlock", true), scrollIntoViewScript("iid:1"),
          hasElementScript("iid:1"), focusedItemScript(), flushSlicesScript()})
        EXPECT_NE(seeks.find(flush), std::string::npos) << seeks;
}

} // namespace

TEST(FocusedItemAnswer, IsReadOnlyWhenItNamesAnItemAndAPlace)
{
    struct Case {
        const char *answer;
        bool read;
        const char *id;
        int x;
        int y;
    };
    const Case cases[] = {
        {"42 10 300", true, "42", 10, 300},
        {"7 0 0", true, "7", 0, 0},
        {"", false, "", 0, 0},           // the page has no item
        {"42", false, "", 0, 0},         // no place
        {"42 10", false, "", 0, 0},      // half a place
        {" 10 20", false, "", 0, 0},     // no id
        {"42 ten 20", false, "", 0, 0},  // not a number
        {"42 10 20px", false, "", 0, 0}, // more than a number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        const std::optional<FocusedPageItem> item = parseFocusedItem(c.answer);
        ASSERT_EQ(item.has_value(), c.read);
        if (!item)
            continue;
        EXPECT_EQ(item->id, c.id);
        EXPECT_EQ(item->x, c.x);
        EXPECT_EQ(item->y, c.y);
    }
}
