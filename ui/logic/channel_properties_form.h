#pragma once
// The rules of the channel properties dialog, without a window: what its fields show for a channel, and
// what the user's entries change. Only what differs from the opening values becomes part of the change,
// so pressing OK without edits writes nothing, and a refresh stored while the dialog was open keeps its
// columns.
#include "model/db/zdb_channel.h"
#include "model/db/zdb_channel_edit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the dialog shows when it opens.
struct ChannelPropertiesView {
    std::string title;
    std::string address;
    std::string typeText;
    std::string updatedText;  // the publication time, or the update time when there is none
    std::string description;  // valid UTF-8
    std::string intervalText; // seconds, or "(not set)"
    std::string keepDaysText;
    bool protectedTitle = false;
    bool ignoreInterval = false;
    bool ignoreEnabled = false;   // the channel has an interval of its own
    bool editDataVisible = false; // a scraped channel: its definition can be edited

    static ChannelPropertiesView of(const ZdbChannel &channel);
    // The interval line is enabled exactly when the interval is not ignored.
    static bool intervalEnabled(bool ignoreChecked) { return !ignoreChecked; }
};

// What the user left in the fields when pressing OK.
struct ChannelPropertiesInput {
    std::string title;
    std::string address;
    bool protectedTitle = false;
    bool ignoreInterval = false;
    std::string keepDaysText;
    // The definition from "Edit Data...", when it was confirmed.
    std::optional<std::string> definition;
};

enum class ChannelPropertiesField { Address, KeepDays, Definition };

struct ChannelPropertiesError {
    ChannelPropertiesField field;
    std::string text;
};

struct ChannelPropertiesCheck {
    ZdbChannelEdit edit;
    // Empty when the entries are accepted; the dialog then stays open and shows each text by its field.
    std::vector<ChannelPropertiesError> errors;

    bool accepted() const { return errors.empty(); }
};

// Judges the entries against the channel as the dialog opened it. Changed values are checked: the
// address must pass the scheme allow-list (http, https), the keep days must be a whole number from 1 to
// 36,500, an edited definition must load. Unchanged values are never refused.
ChannelPropertiesCheck checkChannelProperties(const ZdbChannel &opened, const ChannelPropertiesInput &input);

// The text "Edit Data..." starts from: the definition confirmed earlier in this dialog, else the stored
// one.
std::string definitionToEdit(const ZdbChannel &opened, const std::optional<std::string> &pending);

inline constexpr std::size_t kMaxSourceViewBytes = 4 * 1024 * 1024;
// The stored document as the source viewer shows it: valid UTF-8, at most `maxBytes` bytes of it (a
// character cut in two becomes one replacement character), with a line saying how much was left out.
std::string sourceViewText(const std::string &raw, std::size_t maxBytes = kMaxSourceViewBytes);
