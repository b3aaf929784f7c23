#pragma once
// The scripts the program runs in the headline page to change it in place. The page's own script
// markup is disabled; these are the only scripts that ever run in it. Every value goes in as a
// JavaScript string literal that cannot end the string or the script.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The class of the elements that hold groups of items, each filled only when the view asks for it.
inline constexpr const char *kItemGroupClass = "items";

// A double-quoted JavaScript string literal for the UTF-8 text: quotes, backslashes, line breaks,
// control characters, "<", ">", "&" and the line separators U+2028 and U+2029 are written as escapes.
std::string jsStringLiteral(std::string_view text);

// Each script evaluates to 1 when it found the element (and did its work), else 0.

// Replaces the element with the given id by the HTML (its outer HTML).
std::string replaceElementScript(std::string_view id, std::string_view html);
// Removes the element; with scrollFirst it is first scrolled to the top of the view.
std::string removeElementScript(std::string_view id, bool scrollFirst);
// Sets a lock link's label as its text and "alt", and, when it has a "src" holding "_", the digit after
// the last "_" to the lock state.
std::string lockLinkScript(std::string_view id, std::string_view label, bool locked);
// Scrolls the element into view, aligned at the top.
std::string scrollIntoViewScript(std::string_view id);
// Whether the element exists.
std::string hasElementScript(std::string_view id);
// Sets the text of the style element with the given id, adding it at the end of the page's head (or of
// the page) when it is missing; its rules then win over the page's own of the same weight.
std::string styleSheetScript(std::string_view id, std::string_view css);
// Watches the page's empty groups of items: the mean height of the items on the page becomes the height
// per item of an empty group, and each empty group that comes within a screen of the view is asked for
// once, as the text "<page>:<group number>" sent to the script message handler of that name. Besides, the
// empty groups are asked for one after the other in the background, from the page's top: one after a
// frame, the next once it was filled, so that every item is on the page (and read by a screen reader) a
// little after the page shows, each turn building one group; once it finds no empty group left, the page's
// window.zandrelBuilt is set (the groups still taking slices are those of window.zandrelFilling). Without
// `background`, groups are built only near the view.
std::string watchGroupsScript(std::string_view handler, std::uint64_t page, bool background = true);
// Fills the empty group with that id with the HTML of its items, given in slices (the group goes when
// there are none). A group within a screen of the view takes every slice at once; one farther away takes
// a slice now and one more after each frame, holding the height it had till its last, so that the page's
// work between two frames stays small. For a group above the view, the view is put where it was plus the
// change of the group's height (also where the page got shorter under a view at its end), so that what the
// user sees stays in place; once the group is whole, the background build asks for the next group.
std::string fillGroupScript(std::string_view id, const std::vector<std::string> &slices);
// The same with the whole HTML as one slice.
std::string fillGroupScript(std::string_view id, std::string_view html);
// Puts every slice still waiting into its group at once: what a script that looks for items of the page
// runs first (the other scripts here that name an element do).
std::string flushSlicesScript();
// The item (its element "iid:<id>") that holds the keyboard focus, else the first item in view, and where
// its menu opens: "<id> <x> <y>", the left and bottom of the focused link (of the item's visible top when
// no link of it has the focus) in the view's pixels, kept inside the view; empty when the page has no
// item.
std::string focusedItemScript();

// The answer of focusedItemScript read: nothing for an empty or malformed answer.
struct FocusedPageItem {
    std::string id;
    int x = 0;
    int y = 0;
};
std::optional<FocusedPageItem> parseFocusedItem(std::string_view answer);

// Takes the keyboard focus off the page's element that holds it (the page is left): no link stays
// marked focused on the page or for a screen reader.
std::string blurFocusedElementScript();
