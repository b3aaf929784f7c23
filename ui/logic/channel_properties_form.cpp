/*
 * Fills the properties dialog's fields from a stored channel and turns the user's entries back
 * into a channel edit that holds only changed values. Checking rebuilds the opening view from the
 * same channel and compares each entry with it, so repairs made only for display are not read as
 * edits. Each changed value is validated: it is either set on the edit or reported as an error
 * against its field, and several errors can be reported at once. Also supplies the definition text
 * to edit and the size-capped source view.
 */
#include "ui/logic/channel_properties_form.h"

#include "foundation/time_stamp.h"
#include "foundation/translation.h"
#include "foundation/url_utils.h"
#include "foundation/ustring.h"
#include "model/parsedef_loader.h"
#include "ui/logic/channel_row.h"
#include "ui/res/string_table.h"

#include <charconv>

#include <fmt/printf.h>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::string trimBlanks(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // "  30 \n" gives first 2 and last 3, so the substring "30".
    return text.substr(first, last - first + 1);
}

// A whole number of days in the range the history takes; nothing for any other text.
std::optional<int> parseKeepDays(const std::string &text)
{
    const std::string trimmed = trimBlanks(text);
    int days = 0;
    const char *begin = trimmed.data();
    const char *end = begin + trimmed.size();
    const auto [ptr, ec] = std::from_chars(begin, end, days);
    // from_chars must consume the whole trimmed text: "30d" stops at 'd' and "3.5" stops at '.',
    // so both are refused.
    if (trimmed.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    // Zero and negatives are refused, as is anything above the channel's maximum.
    if (days < 1 || days > ZdbChannel::max_keep_days)
        return std::nullopt;
    return days;
}

bool definitionLoads(const std::string &definition)
{
    // The definition is tried on a throwaway channel, so the opened one is not touched. A loader
    // result of 0 counts as loading.
    ZdbChannel probe;
    probe.set_data(definition);
    ParsedefLoader loader;
    return loader.loadFromChannel(probe) == 0;
}

} // namespace

ChannelPropertiesView ChannelPropertiesView::of(const ZdbChannel &channel)
{
    ChannelPropertiesView view;
    view.title = makeValidUtf8(channel.get_name());
    view.address = makeValidUtf8(channel.get_url());
    view.typeText = loadString(getChannelTypeStringId(channel.get_type()));
    view.updatedText = TimeStamp(channelShownTime(channel)).localText();
    view.description = makeValidUtf8(channel.get_descr());
    // -1 marks a channel without an interval of its own: the field shows the not-set text, and the
    // ignore box is disabled further down.
    view.intervalText =
        channel.get_interval() == -1 ? loadString(kStrNotSet) : std::to_string(channel.get_interval());
    // A channel that names no keep time keeps deleted items for the default time: that is what it shows.
    view.keepDaysText = std::to_string(channel.get_keep() > 0 ? channel.get_keep() / kSecondsPerDay
                                                              : std::int64_t{ZdbChannel::default_keep_days});
    view.protectedTitle = channel.get_name_prot();
    view.ignoreInterval = channel.get_ignore_interval();
    view.ignoreEnabled = channel.get_interval() != -1;
    // Only QEL channels show the editable definition, and checkChannelProperties ignores a
    // submitted definition for any other type.
    view.editDataVisible = channel.get_type() == static_cast<int>(ChannelType::Qel);
    return view;
}

ChannelPropertiesCheck checkChannelProperties(const ZdbChannel &opened, const ChannelPropertiesInput &input)
{
    const ChannelPropertiesView shown = ChannelPropertiesView::of(opened);
    ChannelPropertiesCheck check;
    ZdbChannelEdit &edit = check.edit;

    // Compared with what the fields showed, so that a name the dialog had to repair for display is not
    // written back unless the user changed it.
    if (input.title != shown.title)
        edit.name = input.title;
    // Flags are compared with the channel itself, since the view holds them unchanged.
    if (input.protectedTitle != opened.get_name_prot())
        edit.name_prot = input.protectedTitle;
    if (input.ignoreInterval != opened.get_ignore_interval())
        edit.ignore_interval = input.ignoreInterval;

    if (input.address != shown.address) {
        // A changed address is stored as checkedUrl returns it. A refused one leaves edit.url
        // unset and adds an Address error.
        if (const std::optional<std::string> url = checkedUrl(input.address, UrlSchemes::Web))
            edit.url = *url;
        else
            check.errors.push_back({ChannelPropertiesField::Address, loadString(kStrAddressNotWeb)});
    }

    // The comparison uses the trimmed entry, so " 30 " against a shown "30" counts as unchanged
    // and is never refused.
    if (trimBlanks(input.keepDaysText) != shown.keepDaysText) {
        if (const std::optional<int> days = parseKeepDays(input.keepDaysText)) {
            const std::int64_t keep = ZdbChannel::keep_from_days(*days);
            // The days are converted to the stored form and compared again. An entry that differs
            // from the field only in text, such as "030" against "30", therefore writes nothing.
            if (keep != opened.get_keep())
                edit.keep = keep;
        } else {
            check.errors.push_back({ChannelPropertiesField::KeepDays, loadString(kStrKeepDaysRange)});
        }
    }

    // A definition counts only when one was confirmed, the channel is of the editable type, and
    // the text differs from the stored one.
    if (input.definition && shown.editDataVisible && *input.definition != opened.get_data()) {
        if (definitionLoads(*input.definition))
            edit.data = *input.definition;
        else
            check.errors.push_back({ChannelPropertiesField::Definition, loadString(kStrDefinitionNotLoaded)});
    }
    return check;
}

std::string definitionToEdit(const ZdbChannel &opened, const std::optional<std::string> &pending)
{
    // A pending definition is returned as it is; only the stored one is made valid UTF-8.
    return pending ? *pending : makeValidUtf8(opened.get_data());
}

std::string sourceViewText(const std::string &raw, std::size_t maxBytes)
{
    // At or under the limit, the whole text is returned with no note added.
    if (raw.size() <= maxBytes)
        return makeValidUtf8(raw);
    // Cut first, then repair: a character split by the cut becomes one replacement character.
    std::string text = makeValidUtf8(std::string_view(raw).substr(0, maxBytes));
    // The count is of raw bytes left out: a 5,000,000-byte document under the 4 MiB default
    // reports 805,696 more bytes.
    text += "\n\n[... " + fmt::sprintf(translate("%zu more bytes not shown"), raw.size() - maxBytes) + "]\n";
    return text;
}
