#include "model/xml_persist.h"

#include "foundation/xml_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

// A reader over the document, standing on the first element with the name.
class ReaderAt {
public:
    ReaderAt(const std::string &xml, const char *element) : reader_(xml)
    {
        while (readNode(reader_.reader()) == 1)
            if (isStartElementNamed(reader_.reader(), element))
                return;
        ADD_FAILURE() << "no element " << element;
    }
    xmlTextReader *get() const { return reader_.reader(); }

private:
    XmlTextReader reader_;
};

struct IntCase {
    const char *name;
    const char *attribute; // null: the attribute is missing
    std::int32_t expected;
};

void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << c.name;
}

class IntAttribute : public testing::TestWithParam<IntCase> {};

TEST_P(IntAttribute, ParsesLikeStrtolWithinThe32BitRange)
{
    const IntCase &c = GetParam();
    const std::string xml = c.attribute == nullptr ? "<e/>" : std::string("<e v=\"") + c.attribute + "\"/>";
    ReaderAt reader(xml, "e");
    std::int32_t value = 0;
    readIntAttribute(reader.get(), "v", value, 7);
    EXPECT_EQ(c.expected, value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntAttribute,
    testing::Values(IntCase{"missingGivesDefault", nullptr, 7}, IntCase{"emptyGivesDefault", "", 7},
                    IntCase{"lettersGiveZero", "abc", 0}, IntCase{"blankDigitsLetters", " 42abc", 42},
                    IntCase{"negative", "-15", -15}, IntCase{"aboveRangeSaturates", "99999999999", INT32_MAX},
                    IntCase{"belowRangeSaturates", "-99999999999", INT32_MIN},
                    IntCase{"justAboveInt32", "2147483648", INT32_MAX}),
    [](const auto &info) { return info.param.name; });

TEST(Int64Attribute, KeepsValuesBeyond32Bits)
{
    ReaderAt reader("<e v=\"8589934592\" w=\"99999999999999999999\"/>", "e");
    std::int64_t value = 0;
    readInt64Attribute(reader.get(), "v", value, -1);
    EXPECT_EQ(8589934592LL, value);
    readInt64Attribute(reader.get(), "w", value, -1);
    EXPECT_EQ(INT64_MAX, value);
    readInt64Attribute(reader.get(), "missing", value, -1);
    EXPECT_EQ(-1, value);
}

TEST(BoolAttribute, NumbersOtherThanZeroAreTrueAndWordsFalse)
{
    ReaderAt reader("<e one=\"1\" two=\"2\" zero=\"0\" word=\"true\"/>", "e");
    const struct {
        const char *name;
        bool defaultValue;
        bool expected;
    } cases[] = {{"one", false, true},  {"two", false, true},    {"zero", true, false},
                 {"word", true, false}, {"missing", true, true}, {"missing", false, false}};
    for (const auto &c : cases) {
        bool value = !c.expected;
        readBoolAttribute(reader.get(), c.name, value, c.defaultValue);
        EXPECT_EQ(c.expected, value) << c.name << " default " << c.defaultValue;
    }
}

TEST(StringAttribute, DisplayTextIsMadeValidUtf8)
{
    ReaderAt reader("<e a=\"caf&#233;\"/>", "e");
    std::string narrow;
    std::string wide;
    readStringAttribute(reader.get(), "a", narrow);
    readWideStringAttribute(reader.get(), "a", wide);
    EXPECT_EQ("caf\xc3\xa9", narrow);
    EXPECT_EQ("caf\xc3\xa9", wide);
    readStringAttribute(reader.get(), "missing", narrow);
    EXPECT_EQ("", narrow);
}

TEST(TextElement, EmptyElementKeepsTheValueAndOtherFormsReadTheirText)
{
    const struct {
        const char *name;
        const char *xml;
        const char *expected;
    } cases[] = {
        {"emptyElementKeepsPrevious", "<r><t/></r>", "previous"},
        {"noTextGivesEmpty", "<r><t><!-- c --></t></r>", ""},
        {"cdataReadsAsEmpty", "<r><t><![CDATA[data]]></t></r>", ""},
        {"plainText", "<r><t>text</t></r>", "text"},
        {"entity", "<r><t>a &amp; b</t></r>", "a & b"},
    };
    for (const auto &c : cases) {
        ReaderAt reader(c.xml, "r");
        std::string value = "previous";
        readTextElement(reader.get(), "t", value);
        EXPECT_EQ(c.expected, value) << c.name;
    }
}

TEST(TextElement, AnotherElementFailsNamingTheExpectedOne)
{
    ReaderAt reader("<r><other>x</other></r>", "r");
    std::string value;
    try {
        readTextElement(reader.get(), "t", value);
        FAIL() << "no exception";
    } catch (const XmlPersistException &e) {
        EXPECT_EQ(XmlPersistException::wrongElement, e.code());
        EXPECT_EQ("t", e.text());
    }
}

TEST(TextElement, DocumentEndingFirstFailsWithCodeOne)
{
    ReaderAt reader("<r/>", "r");
    std::string value;
    try {
        readTextElement(reader.get(), "t", value);
        FAIL() << "no exception";
    } catch (const XmlPersistException &e) {
        EXPECT_EQ(XmlPersistException::unexpectedEnd, e.code());
    }
}

class Root : public IXmlPersist {
public:
    const char *elementName() const override { return "Root"; }
    void readAttributes(xmlTextReader *reader) override { readIntAttribute(reader, "n", n, 0); }
    std::int32_t n = -1;
};

TEST(Load, FirstNodeMustBeTheElement)
{
    const struct {
        const char *name;
        const char *xml;
        std::optional<int> code; // nothing: loads
    } cases[] = {
        {"element", "<Root n=\"3\"/>", std::nullopt},
        {"declarationIsNoNode", "<?xml version=\"1.0\"?><Root n=\"3\"/>", std::nullopt},
        {"commentFirst", "<!-- c --><Root n=\"3\"/>", XmlPersistException::wrongElement},
        {"otherElement", "<Other/>", XmlPersistException::wrongElement},
    };
    for (const auto &c : cases) {
        XmlTextReader reader(c.xml);
        Root root;
        try {
            root.load(reader.reader());
            EXPECT_FALSE(c.code.has_value()) << c.name;
            EXPECT_EQ(3, root.n) << c.name;
        } catch (const XmlPersistException &e) {
            ASSERT_TRUE(c.code.has_value()) << c.name;
            EXPECT_EQ(*c.code, e.code()) << c.name;
            EXPECT_EQ("Root", e.text()) << c.name;
        }
    }
}

TEST(ReadNode, DamagedDocumentThrowsXmlException)
{
    XmlTextReader reader("<Root><a x='1'/><b>text");
    EXPECT_THROW(
        {
            while (readNode(reader.reader()) == 1) {
            }
        },
        XmlException);
}

} // namespace
