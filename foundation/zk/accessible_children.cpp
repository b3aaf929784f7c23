#include "foundation/zk/accessible_children.h"

#include "foundation/zk/accessible_name.h"
#include "foundation/zk/popup_menu.h"

#include <wx/window.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

using Key = AccessibleItemSource::Key;

// The ATK object of one item: the window's items answer for it as long as host is set; a gone item's
// object stays defunct while the bus still holds it.
struct ItemObject {
    AtkObject parent;
    AccessibleChildren *host;
    Key key;
    // What get_name and get_description returned last (ATK lends the texts out).
    gchar *name;
    gchar *description;
    // What the bus was told last.
    gchar *toldName;
    gchar *toldDescription;
    std::uint32_t toldStates;
    int index;
};

struct ItemObjectClass {
    AtkObjectClass parentClass;
};

GType itemObjectType();

ItemObject *asItem(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_CAST(object, itemObjectType(), ItemObject);
}

// The item an object stands for, when it is still there.
std::optional<AccessibleItem> describe(const ItemObject *item)
{
    if (item->host == nullptr || !item->host->source().accessiblePlace(item->key))
        return std::nullopt;
    return item->host->source().accessibleItem(item->key);
}

AtkRole atkRoleOf(AccessibleItemRole role)
{
    switch (role) {
    case AccessibleItemRole::ListItem:
        return ATK_ROLE_LIST_ITEM;
    case AccessibleItemRole::TreeItem:
        return ATK_ROLE_TREE_ITEM;
    case AccessibleItemRole::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case AccessibleItemRole::ToggleButton:
        return ATK_ROLE_TOGGLE_BUTTON;
    case AccessibleItemRole::Label:
        return ATK_ROLE_LABEL;
    case AccessibleItemRole::Link:
        return ATK_ROLE_LINK;
    }
    return ATK_ROLE_UNKNOWN;
}

// Each state bit and the ATK states it stands for.
struct StateMapping {
    AccessibleItemState state;
    AtkStateType first;
    AtkStateType second;
};
constexpr std::array<StateMapping, 12> kStateMappings{{
    {kAccessibleEnabled, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE},
    {kAccessibleShowing, ATK_STATE_SHOWING, ATK_STATE_INVALID},
    {kAccessibleSelectable, ATK_STATE_SELECTABLE, ATK_STATE_INVALID},
    {kAccessibleSelected, ATK_STATE_SELECTED, ATK_STATE_INVALID},
    {kAccessibleFocusable, ATK_STATE_FOCUSABLE, ATK_STATE_INVALID},
    {kAccessibleFocused, ATK_STATE_FOCUSED, ATK_STATE_INVALID},
    {kAccessibleExpandable, ATK_STATE_EXPANDABLE, ATK_STATE_INVALID},
    {kAccessibleExpanded, ATK_STATE_EXPANDED, ATK_STATE_INVALID},
    {kAccessiblePressed, ATK_STATE_PRESSED, ATK_STATE_INVALID},
    {kAccessibleCheckable, ATK_STATE_CHECKABLE, ATK_STATE_INVALID},
    {kAccessibleChecked, ATK_STATE_CHECKED, ATK_STATE_INVALID},
    {kAccessibleVisited, ATK_STATE_VISITED, ATK_STATE_INVALID},
}};

const gchar *lend(gchar *&slot, const std::string &text)
{
    g_free(slot);
    slot = g_strdup(text.c_str());
    return slot;
}

const gchar *itemName(AtkObject *object)
{
    ItemObject *item = asItem(object);
    const std::optional<AccessibleItem> described = describe(item);
    return lend(item->name, described ? described->name : std::string());
}

const gchar *itemDescription(AtkObject *object)
{
    ItemObject *item = asItem(object);
    const std::optional<AccessibleItem> described = describe(item);
    return lend(item->description, described ? described->description : std::string());
}

gint itemChildCount(AtkObject *object)
{
    const ItemObject *item = asItem(object);
    return item->host != nullptr ? item->host->count(item->key) : 0;
}

AtkObject *itemRefChild(AtkObject *object, gint index)
{
    const ItemObject *item = asItem(object);
    return item->host != nullptr ? item->host->refChild(item->key, index) : nullptr;
}

gint itemIndex(AtkObject *object)
{
    const ItemObject *item = asItem(object);
    return item->host != nullptr ? item->host->indexOf(item->key) : -1;
}

AtkStateSet *itemStates(AtkObject *object)
{
    AtkStateSet *set = atk_state_set_new();
    const std::optional<AccessibleItem> described = describe(asItem(object));
    if (!described) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    for (const StateMapping &mapping : kStateMappings) {
        if (!described->has(mapping.state))
            continue;
        atk_state_set_add_state(set, mapping.first);
        if (mapping.second != ATK_STATE_INVALID)
            atk_state_set_add_state(set, mapping.second);
    }
    return set;
}

void itemFinalize(GObject *object)
{
    ItemObject *item = asItem(object);
    g_free(item->name);
    g_free(item->description);
    g_free(item->toldName);
    g_free(item->toldDescription);
    // The parent of the item class itself: an object of a class derived from it (a text item) finalizes
    // through here once.
    G_OBJECT_CLASS(g_type_class_peek_parent(g_type_class_peek(itemObjectType())))->finalize(object);
}

gboolean actionDo(AtkAction *action, gint index)
{
    ItemObject *item = asItem(action);
    const std::optional<AccessibleItem> described = describe(item);
    if (index != 0 || !described || !described->clickable || !described->has(kAccessibleEnabled))
        return FALSE;
    item->host->source().accessibleClick(item->key);
    return TRUE;
}

gint actionCount(AtkAction *action)
{
    const std::optional<AccessibleItem> described = describe(asItem(action));
    return described && described->clickable ? 1 : 0;
}

const gchar *actionName(AtkAction *action, gint index)
{
    return index == 0 && actionCount(action) == 1 ? "click" : nullptr;
}

void actionInit(gpointer iface, gpointer)
{
    auto *action = static_cast<AtkActionIface *>(iface);
    action->do_action = actionDo;
    action->get_n_actions = actionCount;
    action->get_name = actionName;
}

// The screen origin of the window's top-level window (what ATK_XY_WINDOW counts from).
wxPoint windowOrigin(const ItemObject *item)
{
    GtkWidget *widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(item->host->windowObject()));
    GdkWindow *top = widget != nullptr ? gtk_widget_get_window(gtk_widget_get_toplevel(widget)) : nullptr;
    int x = 0;
    int y = 0;
    if (top != nullptr)
        gdk_window_get_origin(top, &x, &y);
    return {x, y};
}

void componentExtents(AtkComponent *component, gint *x, gint *y, gint *width, gint *height,
                      AtkCoordType coords)
{
    const ItemObject *item = asItem(component);
    wxRect rect;
    if (describe(item))
        rect = item->host->source().accessibleScreenRect(item->key);
    if (!rect.IsEmpty() && coords == ATK_XY_WINDOW)
        rect.Offset(-windowOrigin(item));
    if (!rect.IsEmpty() && coords == ATK_XY_PARENT) {
        AtkObject *parent = atk_object_get_parent(ATK_OBJECT(component));
        gint px = 0;
        gint py = 0;
        if (parent != nullptr && ATK_IS_COMPONENT(parent))
            atk_component_get_extents(ATK_COMPONENT(parent), &px, &py, nullptr, nullptr, ATK_XY_SCREEN);
        rect.Offset(-px, -py);
    }
    const auto put = [](gint *slot, int value) {
        if (slot != nullptr)
            *slot = value;
    };
    put(x, rect.IsEmpty() ? -1 : rect.x);
    put(y, rect.IsEmpty() ? -1 : rect.y);
    put(width, rect.width);
    put(height, rect.height);
}

void componentInit(gpointer iface, gpointer)
{
    static_cast<AtkComponentIface *>(iface)->get_extents = componentExtents;
}

void itemClassInit(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->finalize = itemFinalize;
    auto *atk = static_cast<AtkObjectClass *>(klass);
    atk->get_name = itemName;
    atk->get_description = itemDescription;
    atk->get_n_children = itemChildCount;
    atk->ref_child = itemRefChild;
    atk->get_index_in_parent = itemIndex;
    atk->ref_state_set = itemStates;
}

// A label's text, for the text interface a screen reader reads labels through.
std::string itemText(AtkText *text)
{
    const std::optional<AccessibleItem> described = describe(asItem(text));
    return described ? described->name : std::string();
}

glong characterCount(const std::string &text)
{
    return g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
}

// The characters from start to end (-1: the end), counted in characters, as a new string.
gchar *textBetween(const std::string &text, gint start, gint end)
{
    const glong count = characterCount(text);
    const glong from = std::clamp<glong>(start, 0, count);
    const glong to = end < 0 ? count : std::clamp<glong>(end, from, count);
    return g_utf8_substring(text.c_str(), from, to);
}

gchar *textGetText(AtkText *text, gint start, gint end)
{
    return textBetween(itemText(text), start, end);
}

gint textCharacterCount(AtkText *text)
{
    return static_cast<gint>(characterCount(itemText(text)));
}

gunichar textCharacterAt(AtkText *text, gint offset)
{
    const std::string whole = itemText(text);
    if (offset < 0 || offset >= characterCount(whole))
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(whole.c_str(), offset));
}

gint textCaretOffset(AtkText *)
{
    return 0;
}

// A label is one line: asked for the line, sentence or paragraph at an offset, the whole text answers;
// asked for a word or a character, the piece at the offset.
gchar *textStringAt(AtkText *text, gint offset, AtkTextGranularity granularity, gint *start, gint *end)
{
    const std::string whole = itemText(text);
    const gint count = static_cast<gint>(characterCount(whole));
    gint from = 0;
    gint to = count;
    const gint at = std::clamp(offset, 0, count);
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        from = at;
        to = std::min(at + 1, count);
    } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
        const auto isSpace = [&](gint index) {
            return g_unichar_isspace(g_utf8_get_char(g_utf8_offset_to_pointer(whole.c_str(), index)));
        };
        from = at;
        while (from > 0 && !isSpace(from - 1))
            --from;
        to = at;
        while (to < count && !isSpace(to))
            ++to;
    }
    if (start != nullptr)
        *start = from;
    if (end != nullptr)
        *end = to;
    return textBetween(whole, from, to);
}

// The older form of the same question, still asked by some clients.
gchar *textAt(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start, gint *end)
{
    AtkTextGranularity granularity = ATK_TEXT_GRANULARITY_LINE;
    if (boundary == ATK_TEXT_BOUNDARY_CHAR)
        granularity = ATK_TEXT_GRANULARITY_CHAR;
    else if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
        granularity = ATK_TEXT_GRANULARITY_WORD;
    return textStringAt(text, offset, granularity, start, end);
}

void textInit(gpointer iface, gpointer)
{
    auto *text = static_cast<AtkTextIface *>(iface);
    text->get_text = textGetText;
    text->get_character_count = textCharacterCount;
    text->get_character_at_offset = textCharacterAt;
    text->get_caret_offset = textCaretOffset;
    text->get_string_at_offset = textStringAt;
    text->get_text_at_offset = textAt;
}

GType itemObjectType()
{
    static const GType type = [] {
        const GTypeInfo info{sizeof(ItemObjectClass), nullptr, nullptr, itemClassInit, nullptr, nullptr,
                             sizeof(ItemObject),      0,       nullptr, nullptr};
        const GType made =
            g_type_register_static(ATK_TYPE_OBJECT, "ZandrelAccessibleItem", &info, GTypeFlags{});
        const GInterfaceInfo action{actionInit, nullptr, nullptr};
        g_type_add_interface_static(made, ATK_TYPE_ACTION, &action);
        const GInterfaceInfo component{componentInit, nullptr, nullptr};
        g_type_add_interface_static(made, ATK_TYPE_COMPONENT, &component);
        return made;
    }();
    return type;
}

// An item of text (a label): an item object that a screen reader can also read through the text
// interface.
GType textItemObjectType()
{
    static const GType type = [] {
        const GTypeInfo info{sizeof(ItemObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                             sizeof(ItemObject),      0,       nullptr, nullptr};
        const GType made =
            g_type_register_static(itemObjectType(), "ZandrelAccessibleTextItem", &info, GTypeFlags{});
        const GInterfaceInfo text{textInit, nullptr, nullptr};
        g_type_add_interface_static(made, ATK_TYPE_TEXT, &text);
        return made;
    }();
    return type;
}

// The window's accessibility object: the toolkit's own child functions of its class, wrapped.
struct ToolkitChildFunctions {
    gint (*count)(AtkObject *);
    AtkObject *(*ref)(AtkObject *, gint);
};

GQuark hostQuark()
{
    static const GQuark quark = g_quark_from_static_string("zandrel-accessible-children");
    return quark;
}

GQuark toolkitFunctionsQuark()
{
    static const GQuark quark = g_quark_from_static_string("zandrel-toolkit-child-functions");
    return quark;
}

AccessibleChildren *hostOf(AtkObject *object)
{
    return static_cast<AccessibleChildren *>(g_object_get_qdata(G_OBJECT(object), hostQuark()));
}

// The toolkit's functions of the nearest wrapped class (a class made after the wrapping inherits the
// wrapper, and its own toolkit functions are those of the class it came from).
const ToolkitChildFunctions &toolkitFunctions(AtkObject *object)
{
    static const ToolkitChildFunctions none{nullptr, nullptr};
    for (GType type = G_OBJECT_TYPE(object); type != 0; type = g_type_parent(type)) {
        if (const auto *functions =
                static_cast<const ToolkitChildFunctions *>(g_type_get_qdata(type, toolkitFunctionsQuark())))
            return *functions;
    }
    return none;
}

gint toolkitChildCount(AtkObject *object)
{
    const ToolkitChildFunctions &functions = toolkitFunctions(object);
    return functions.count != nullptr ? functions.count(object) : 0;
}

gint windowChildCount(AtkObject *object)
{
    AccessibleChildren *host = hostOf(object);
    return toolkitChildCount(object) + (host != nullptr ? host->count(AccessibleItemSource::kWindow) : 0);
}

AtkObject *windowRefChild(AtkObject *object, gint index)
{
    const ToolkitChildFunctions &functions = toolkitFunctions(object);
    const gint own = functions.count != nullptr ? functions.count(object) : 0;
    if (index < own)
        return functions.ref != nullptr ? functions.ref(object, index) : nullptr;
    AccessibleChildren *host = hostOf(object);
    return host != nullptr ? host->refChild(AccessibleItemSource::kWindow, index - own) : nullptr;
}

void wrapChildFunctions(AtkObject *object)
{
    auto *klass = ATK_OBJECT_GET_CLASS(object);
    if (klass->get_n_children == windowChildCount)
        return;
    // Kept for the life of the process, as the class is.
    auto *functions = new ToolkitChildFunctions{klass->get_n_children, klass->ref_child};
    g_type_set_qdata(G_OBJECT_TYPE(object), toolkitFunctionsQuark(), functions);
    klass->get_n_children = windowChildCount;
    klass->ref_child = windowRefChild;
}

} // namespace

AccessibleChildren::AccessibleChildren(wxWindow &window, AccessibleItemSource &source)
    : owner_(window), source_(source)
{
    GtkWidget *widget = accessibleWidgetOf(window);
    window_ = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    if (window_ == nullptr)
        return;
    g_object_ref(window_);
    wrapChildFunctions(window_);
    g_object_set_qdata(G_OBJECT(window_), hostQuark(), this);
}

AccessibleChildren::~AccessibleChildren()
{
    for (auto &[key, object] : made_) {
        asItem(object)->host = nullptr;
        g_object_unref(object);
    }
    if (window_ != nullptr) {
        g_object_set_qdata(G_OBJECT(window_), hostQuark(), nullptr);
        g_object_unref(window_);
    }
}

int AccessibleChildren::count(Key parent) const
{
    return source_.accessibleCount(parent);
}

AtkObject *AccessibleChildren::refChild(Key parent, int index)
{
    const std::optional<Key> key = source_.accessibleAt(parent, index);
    AtkObject *made = key ? object(*key) : nullptr;
    return made != nullptr ? ATK_OBJECT(g_object_ref(made)) : nullptr;
}

int AccessibleChildren::indexOf(Key item) const
{
    const std::optional<AccessibleItemSource::Place> place = source_.accessiblePlace(item);
    if (!place)
        return -1;
    return place->index + (place->parent == AccessibleItemSource::kWindow ? toolkitChildCount(window_) : 0);
}

AtkObject *AccessibleChildren::parentObject(Key parent)
{
    return parent == AccessibleItemSource::kWindow ? window_ : object(parent);
}

AtkObject *AccessibleChildren::object(Key item)
{
    if (const auto it = made_.find(item); it != made_.end())
        return it->second;
    const std::optional<AccessibleItemSource::Place> place = source_.accessiblePlace(item);
    AtkObject *parent = place && window_ != nullptr ? parentObject(place->parent) : nullptr;
    if (parent == nullptr)
        return nullptr;
    const AccessibleItem described = source_.accessibleItem(item);
    const GType type = described.role == AccessibleItemRole::Label ? textItemObjectType() : itemObjectType();
    auto *made = ATK_OBJECT(g_object_new(type, nullptr));
    ItemObject *state = asItem(made);
    state->host = this;
    state->key = item;
    state->toldName = g_strdup(described.name.c_str());
    state->toldDescription = g_strdup(described.description.c_str());
    state->toldStates = described.states;
    state->index = indexOf(item);
    // Set in place rather than through the setters, which would announce a change of an object nobody
    // has seen yet. The object gives its parent reference back when it is finalized.
    made->role = atkRoleOf(described.role);
    made->accessible_parent = ATK_OBJECT(g_object_ref(parent));
    made_.emplace(item, made);
    return made;
}

bool AccessibleChildren::tell(AtkObject *object, bool texts, int toolkitCount)
{
    ItemObject *item = asItem(object);
    const std::optional<AccessibleItemSource::Place> place = source_.accessiblePlace(item->key);
    if (!place)
        return false;
    item->index = place->index + (place->parent == AccessibleItemSource::kWindow ? toolkitCount : 0);
    const std::uint32_t states = source_.accessibleStates(item->key);
    // The texts of an item that neither shows nor showed are read when asked, not told: a client that
    // walked a list of 50,000 rows would otherwise have every row read at each change of the selection.
    if (texts || ((states | item->toldStates) & kAccessibleShowing) != 0) {
        const AccessibleItem described = source_.accessibleItem(item->key);
        if (described.name != item->toldName) {
            lend(item->toldName, described.name);
            g_object_notify(G_OBJECT(object), "accessible-name");
        }
        if (described.description != item->toldDescription) {
            lend(item->toldDescription, described.description);
            g_object_notify(G_OBJECT(object), "accessible-description");
        }
    }
    const std::uint32_t changed = states ^ item->toldStates;
    item->toldStates = states;
    for (const StateMapping &mapping : kStateMappings) {
        if ((changed & mapping.state) == 0)
            continue;
        const bool on = (states & mapping.state) != 0;
        atk_object_notify_state_change(object, mapping.first, on);
        if (mapping.second != ATK_STATE_INVALID)
            atk_object_notify_state_change(object, mapping.second, on);
    }
    return true;
}

void AccessibleChildren::forget(std::map<Key, AtkObject *>::iterator it)
{
    AtkObject *object = it->second;
    ItemObject *item = asItem(object);
    item->host = nullptr;
    made_.erase(it);
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    if (object->accessible_parent != nullptr)
        g_signal_emit_by_name(object->accessible_parent, "children-changed::remove", item->index, object);
    g_object_unref(object);
}

void AccessibleChildren::update()
{
    allPending_ = true;
    queueTelling();
}

void AccessibleChildren::update(Key item)
{
    if (made_.count(item) == 0)
        return;
    pending_.insert(item);
    queueTelling();
}

void AccessibleChildren::updateChildren(Key parent)
{
    childrenPending_.insert(parent);
    allPending_ = true;
    queueTelling();
}

void AccessibleChildren::queueTelling()
{
    if (tellingQueued_)
        return;
    tellingQueued_ = true;
    // Runs before this object goes: it is a member of the window, whose queued calls go with it.
    owner_.CallAfter([this] {
        tellingQueued_ = false;
        tellPending();
    });
}

void AccessibleChildren::tellPending()
{
    if (popupMenuOpen() || window_ == nullptr)
        return;
    const std::set<Key> asked = std::move(pending_);
    pending_.clear();
    const std::set<Key> parents = std::move(childrenPending_);
    childrenPending_.clear();
    const bool all = std::exchange(allPending_, false);
    const int toolkitCount = toolkitChildCount(window_);
    // Listeners of the told changes run inside tell and forget, and may come back here (a focus moved
    // meanwhile tells what is pending at once), forgetting items: each item is looked up again by its
    // key, and held while it is told, so that no item is told or forgotten after it went.
    const auto tellOrForget = [&](Key key, bool texts) {
        const auto it = made_.find(key);
        if (it == made_.end())
            return;
        AtkObject *held = ATK_OBJECT(g_object_ref(it->second));
        if (!tell(held, texts, toolkitCount)) {
            if (const auto still = made_.find(key); still != made_.end() && still->second == held)
                forget(still);
        }
        g_object_unref(held);
    };
    std::vector<Key> keys;
    if (all) {
        keys.reserve(made_.size());
        for (const auto &[key, object] : made_)
            keys.push_back(key);
    } else {
        keys.assign(asked.begin(), asked.end());
    }
    for (const Key key : keys)
        tellOrForget(key, !all || asked.count(key) != 0);
    if (!all)
        return;
    // Gone items were told above; the new ones now, each with its object.
    for (const Key parent : parents) {
        AtkObject *parentObject = parent == AccessibleItemSource::kWindow ? window_ : nullptr;
        if (const auto it = made_.find(parent); it != made_.end())
            parentObject = it->second;
        if (parentObject == nullptr)
            continue;
        const int count = source_.accessibleCount(parent);
        for (int index = 0; index < count; ++index) {
            const std::optional<Key> key = source_.accessibleAt(parent, index);
            if (!key || made_.count(*key) != 0)
                continue;
            AtkObject *added = object(*key);
            if (added != nullptr)
                g_signal_emit_by_name(parentObject, "children-changed::add", asItem(added)->index, added);
        }
    }
}

void AccessibleChildren::focus(Key item)
{
    if (popupMenuOpen() || window_ == nullptr)
        return;
    const bool known = made_.count(item) != 0;
    // What changed before (the row that had the focus) is told first.
    allPending_ = true;
    tellPending();
    AtkObject *focused = object(item);
    if (focused == nullptr)
        return;
    // A new object was made with the states it has now: its focus is told here.
    if (!known && asItem(focused)->toldStates & kAccessibleFocused)
        atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, TRUE);
    g_signal_emit_by_name(window_, "active-descendant-changed", focused);
}
