#include "ui/logic/channel_properties_form.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An edit with the fields the setter sets.
template <class Set> ZdbChannelEdit edited(Set set)
{
    ZdbChannelEdit edit;
    set(edit);
    return edit;
}

const std::string kDefinition = "<?xml version=\"1.0\"?><parsedef url=\"http://s.test/\" name=\"S\">"
                                "<rules/></parsedef>";

ZdbChannel channel()
{
    ZdbChannel c("Name", "About", "http://h.test/feed", "");
    c.set_cid(5);
    c.set_keep(2592000);
    c.set_interval(3600);
    return c;
}

ChannelPropertiesInput unchanged(const ZdbChannel &c)
{
    const ChannelPropertiesView view = ChannelPropertiesView::of(c);
    return {view.title, view.address, view.protectedTitle, view.ignoreInterval, view.keepDaysText, {}};
}

} // namespace

TEST(ChannelPropertiesView, ShowsTheRecord)
{
    ZdbChannel c = channel();
    c.set_name("Bad \xff name");
    ChannelPropertiesView view = ChannelPropertiesView::of(c);
    EXPECT_EQ(view.title, "Bad \xef\xbf\xbd name");
    EXPECT_EQ(view.keepDaysText, "30");
    EXPECT_EQ(view.intervalText, "3600");
    EXPECT_TRUE(view.ignoreEnabled);
    EXPECT_EQ(view.typeText, "RSS");
    EXPECT_FALSE(view.editDataVisible);

    c.set_interval(-1);
    c.set_keep(-1);
    c.set_type(ChannelType::Qel);
    view = ChannelPropertiesView::of(c);
    EXPECT_EQ(view.intervalText, "(not set)");
    EXPECT_FALSE(view.ignoreEnabled);
    EXPECT_EQ(view.keepDaysText, "30") << "no keep time of its own: the default history";
    EXPECT_TRUE(view.editDataVisible);
    EXPECT_EQ(view.typeText, "QEL");
}

// The keep field shows what the channel keeps, and OK on what it shows is accepted and writes nothing;
// a record converted from an older library shows no 1970 date for a time of 0.
TEST(ChannelPropertiesView, WhatItShowsIsAcceptedAsItIs)
{
    for (const std::int64_t keep :
         {std::int64_t{-1}, std::int64_t{0}, std::int64_t{7 * 86400}, std::int64_t{90000}}) {
        ZdbChannel c = channel();
        c.set_keep(keep);
        const ChannelPropertiesCheck check = checkChannelProperties(c, unchanged(c));
        EXPECT_TRUE(check.accepted()) << keep;
        EXPECT_EQ(check.edit, ZdbChannelEdit{}) << keep;
    }
    ZdbChannel converted = channel();
    converted.set_published(0);
    converted.set_updated(0);
    EXPECT_EQ(ChannelPropertiesView::of(converted).updatedText, "");
}

TEST(ChannelPropertiesCheck, ChangeSetHoldsOnlyWhatTheUserChanged)
{
    const ZdbChannel opened = channel();
    struct Case {
        const char *name;
        void (*edit)(ChannelPropertiesInput &);
        ZdbChannelEdit expected;
    };
    const Case cases[] = {
        {"nothing", [](ChannelPropertiesInput &) {}, {}},
        {"title", [](ChannelPropertiesInput &in) { in.title = "New"; },
         edited([](ZdbChannelEdit &e) { e.name = "New"; })},
        {"protected", [](ChannelPropertiesInput &in) { in.protectedTitle = true; },
         edited([](ZdbChannelEdit &e) { e.name_prot = true; })},
        {"ignore", [](ChannelPropertiesInput &in) { in.ignoreInterval = true; },
         edited([](ZdbChannelEdit &e) { e.ignore_interval = true; })},
        {"https address", [](ChannelPropertiesInput &in) { in.address = " https://h.test/y"; },
         edited([](ZdbChannelEdit &e) { e.url = "https://h.test/y"; })},
        {"keep 7 days", [](ChannelPropertiesInput &in) { in.keepDaysText = "7"; },
         edited([](ZdbChannelEdit &e) { e.keep = 7 * 86400; })},
        {"keep 36500 days", [](ChannelPropertiesInput &in) { in.keepDaysText = "36500"; },
         edited([](ZdbChannelEdit &e) { e.keep = 3153600000LL; })},
        {"keep with blanks", [](ChannelPropertiesInput &in) { in.keepDaysText = " 30 "; }, {}},
        {"keep written otherwise, same value",
         [](ChannelPropertiesInput &in) { in.keepDaysText = "030"; },
         {}},
        // A definition is only for a scraped channel.
        {"definition of a feed", [](ChannelPropertiesInput &in) { in.definition = kDefinition; }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChannelPropertiesInput input = unchanged(opened);
        c.edit(input);
        const ChannelPropertiesCheck check = checkChannelProperties(opened, input);
        EXPECT_TRUE(check.accepted());
        EXPECT_EQ(check.edit, c.expected);
    }
}

TEST(ChannelPropertiesCheck, BadEntriesAreRefusedByTheirField)
{
    ZdbChannel opened = channel();
    opened.set_type(ChannelType::Qel);
    opened.set_data(kDefinition);
    struct Case {
        const char *name;
        void (*edit)(ChannelPropertiesInput &);
        ChannelPropertiesField field;
    };
    const Case cases[] = {
        {"keep 0", [](ChannelPropertiesInput &in) { in.keepDaysText = "0"; },
         ChannelPropertiesField::KeepDays},
        {"keep 36501", [](ChannelPropertiesInput &in) { in.keepDaysText = "36501"; },
         ChannelPropertiesField::KeepDays},
        {"keep huge", [](ChannelPropertiesInput &in) { in.keepDaysText = "99999999999999999999"; },
         ChannelPropertiesField::KeepDays},
        {"keep negative", [](ChannelPropertiesInput &in) { in.keepDaysText = "-1"; },
         ChannelPropertiesField::KeepDays},
        {"keep text", [](ChannelPropertiesInput &in) { in.keepDaysText = "7 days"; },
         ChannelPropertiesField::KeepDays},
        {"keep empty", [](ChannelPropertiesInput &in) { in.keepDaysText = ""; },
         ChannelPropertiesField::KeepDays},
        {"file address", [](ChannelPropertiesInput &in) { in.address = "file:///etc/passwd"; },
         ChannelPropertiesField::Address},
        {"script address", [](ChannelPropertiesInput &in) { in.address = "javascript:alert(1)"; },
         ChannelPropertiesField::Address},
        {"no address", [](ChannelPropertiesInput &in) { in.address = ""; }, ChannelPropertiesField::Address},
        {"broken definition", [](ChannelPropertiesInput &in) { in.definition = "<parsedef><rules>"; },
         ChannelPropertiesField::Definition},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChannelPropertiesInput input = unchanged(opened);
        input.title = "Changed too"; // refused as a whole: nothing is written
        c.edit(input);
        const ChannelPropertiesCheck check = checkChannelProperties(opened, input);
        ASSERT_EQ(check.errors.size(), 1u);
        EXPECT_EQ(check.errors[0].field, c.field);
        EXPECT_FALSE(check.errors[0].text.empty());
    }
}

TEST(ChannelPropertiesCheck, UnchangedOddValuesAreNeverRefused)
{
    // A channel made before the checks: no keep time and an address the allow-list would refuse.
    ZdbChannel opened = channel();
    opened.set_keep(-1);
    opened.set_url(" ");
    const ChannelPropertiesCheck check = checkChannelProperties(opened, unchanged(opened));
    EXPECT_TRUE(check.accepted());
    EXPECT_TRUE(check.edit.empty());
}

TEST(ChannelPropertiesCheck, EditedDefinitionOfAScrapedChannel)
{
    ZdbChannel opened = channel();
    opened.set_type(ChannelType::Qel);
    opened.set_data("<parsedef url=\"http://old.test/\"><rules/></parsedef>");
    ChannelPropertiesInput input = unchanged(opened);
    input.definition = kDefinition;
    const ChannelPropertiesCheck check = checkChannelProperties(opened, input);
    EXPECT_TRUE(check.accepted());
    EXPECT_EQ(check.edit.data, kDefinition);

    // A second "Edit Data..." starts from the pending edit, the first from the stored text.
    EXPECT_EQ(definitionToEdit(opened, std::nullopt), opened.get_data());
    EXPECT_EQ(definitionToEdit(opened, kDefinition), kDefinition);
}

TEST(SourceView, StoredDocumentIsRepairedAndCapped)
{
    EXPECT_EQ(sourceViewText("<rss>\xc3\xa9\xff</rss>"), "<rss>\xc3\xa9\xef\xbf\xbd</rss>");
    // Cut inside the two bytes of "é": the half becomes one replacement character.
    const std::string capped = sourceViewText("abc\xc3\xa9xyz", 4);
    EXPECT_EQ(capped.substr(0, 7), "abc\xef\xbf\xbd\n");
    EXPECT_NE(capped.find("4 more bytes"), std::string::npos);
    EXPECT_EQ(sourceViewText(""), "");
}
