#pragma once
// What the channel banner shows and how high it is, without a window: the channel's name, its
// description, "Last updated: <time>" and a status line (the unread count, or the state while the
// channel is updating, or "Error: <reason>" when its last refresh failed). The banner asks its pane for
// exactly the height its text needs.
#include <ctime>
#include <string>

struct BannerContent {
    std::string title;
    std::string description;
    std::time_t time = -1;
    unsigned unread = 0;
    int status = 0;
    // Why the last refresh in this run failed (empty: it did not, or the failure is older than the run).
    // A failure shows whatever the status says, unless the channel is updating: the record may not
    // have been written.
    std::string failure;
};

// The lines the banner draws, top to bottom; an empty text is not drawn and takes no height.
struct BannerLines {
    std::string title;
    std::string description;
    std::string updated;
    std::string status;
    // The status line tells of a failure (drawn in the warning colour).
    bool failed = false;
};

// The banner's margin on every side, in pixels.
inline constexpr int kBannerMargin = 4;
// The fonts' sizes in points: title (bold), description (bold italic), the two info lines (bold).
inline constexpr int kBannerTitlePoints = 14;
inline constexpr int kBannerDescriptionPoints = 10;
inline constexpr int kBannerInfoPoints = 8;

// "No unread items", "1 unread item", "%lu unread items" for status 0 (idle) or 3 (up to date); the
// state text for any other status; "Error: <reason>" for a failure, with "The last refresh failed" as the
// reason of one older than this run (the reason is not kept in the library).
std::string bannerStatusText(int status, unsigned unread, const std::string &failure = {});

// With a title: the update line when the shown time is a time after the start of 1970 (a row converted
// from an older library may hold 0), and the status line with it, or without it while the channel updates
// or failed (a channel that never succeeded still says why).
BannerLines bannerLines(const BannerContent &content);

// The line heights of the three fonts in pixels.
struct BannerLineHeights {
    int title = 0;
    int description = 0;
    int info = 0;
};

// Whether the banner has no line to draw (no channel shown).
bool bannerEmpty(const BannerLines &lines);

// The height the banner asks for: the heights of the lines drawn plus the top and bottom margins; an
// empty banner takes no room at all (its margins alone would show as a bare strip above the page).
int bannerHeight(const BannerLines &lines, const BannerLineHeights &heights);
