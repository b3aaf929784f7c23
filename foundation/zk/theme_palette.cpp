/*
 * Reads the desktop theme's colours as Rgb values on each call and shapes them into the list, page
 * and selection palettes the colour rules build. System colours come from wxSystemSettings; the
 * theme's named colours are looked up through a GTK style context, and both feed themeTextColours.
 * useReadableSelections stands apart: it installs a screen-wide style sheet so GTK trees paint
 * selections in themeSelectionColours.
 */
#include "foundation/zk/theme_palette.h"

#include <gtk/gtk.h>

#include <memory>

namespace {

// Clamps to 0..1 and then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and any value
// above 1 gives 255.
std::uint8_t channel(double value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5);
}

struct StyleContextDeleter {
    void operator()(GtkStyleContext *context) const { g_object_unref(context); }
};
struct WidgetPathDeleter {
    void operator()(GtkWidgetPath *path) const { gtk_widget_path_unref(path); }
};

// The theme's named colours (its @define-color entries) that wx has no system colour for.
std::vector<Rgb> namedThemeColours()
{
    std::vector<Rgb> colours;
    GdkScreen *screen = gdk_screen_get_default();
    if (screen == nullptr)
        return colours;
    // The context gets a window's widget path and the default screen before any lookup, so the
    // names resolve against the style providers of that screen.
    std::unique_ptr<GtkStyleContext, StyleContextDeleter> context(gtk_style_context_new());
    std::unique_ptr<GtkWidgetPath, WidgetPathDeleter> path(gtk_widget_path_new());
    gtk_widget_path_append_type(path.get(), GTK_TYPE_WINDOW);
    gtk_style_context_set_path(context.get(), path.get());
    gtk_style_context_set_screen(context.get(), screen);
    for (const char *name : {"error_color", "warning_color", "success_color", "theme_selected_bg_color"}) {
        GdkRGBA value;
        // A name the theme does not define is skipped, so the vector holds from zero to four
        // colours.
        if (gtk_style_context_lookup_color(context.get(), name, &value))
            colours.push_back(Rgb{channel(value.red), channel(value.green), channel(value.blue)});
    }
    return colours;
}

} // namespace

Rgb toRgb(const wxColour &colour)
{
    return Rgb{colour.Red(), colour.Green(), colour.Blue()};
}

wxColour toWxColour(Rgb colour)
{
    return wxColour(colour.r, colour.g, colour.b);
}

wxColour toWxColour(ColourRef colour)
{
    return {static_cast<unsigned char>(colourRed(colour)), static_cast<unsigned char>(colourGreen(colour)),
            static_cast<unsigned char>(colourBlue(colour))};
}

Rgb themeColour(wxSystemColour which)
{
    return toRgb(wxSystemSettings::GetColour(which));
}

std::vector<Rgb> themeTextColours()
{
    std::vector<Rgb> colours;
    // The six system colours come first, in this order, followed by whatever named colours the
    // theme defines.
    for (wxSystemColour which : {wxSYS_COLOUR_WINDOWTEXT, wxSYS_COLOUR_LISTBOXTEXT, wxSYS_COLOUR_HOTLIGHT,
                                 wxSYS_COLOUR_HIGHLIGHT, wxSYS_COLOUR_GRAYTEXT, wxSYS_COLOUR_BTNTEXT})
        colours.push_back(themeColour(which));
    for (Rgb named : namedThemeColours())
        colours.push_back(named);
    return colours;
}

ListColours themeListColours()
{
    return listColours(themeColour(wxSYS_COLOUR_LISTBOX), themeColour(wxSYS_COLOUR_LISTBOXTEXT),
                       themeColour(wxSYS_COLOUR_GRAYTEXT), themeColour(wxSYS_COLOUR_HOTLIGHT));
}

PagePalette themePagePalette()
{
    PagePalette palette;
    palette.background = themeColour(wxSYS_COLOUR_WINDOW);
    palette.text = themeColour(wxSYS_COLOUR_WINDOWTEXT);
    palette.greyText = subduedReadable(themeColour(wxSYS_COLOUR_GRAYTEXT), palette.text, palette.background);
    // Each link colour is checked against the page background and the theme's text colours; the
    // visited link starts from a fixed hex colour rather than a system one.
    palette.link = readableColour(themeColour(wxSYS_COLOUR_HOTLIGHT), palette.background, themeTextColours());
    palette.visitedLink = readableColour(Rgb::fromHex(0xFF00FF), palette.background, themeTextColours());
    return palette;
}

SelectionColours themeSelectionColours()
{
    return selectionColours(themeColour(wxSYS_COLOUR_HIGHLIGHT), themeColour(wxSYS_COLOUR_HIGHLIGHTTEXT),
                            themeColour(wxSYS_COLOUR_LISTBOXHIGHLIGHTTEXT));
}

void useReadableSelections()
{
    GdkScreen *screen = gdk_screen_get_default();
    if (screen == nullptr)
        return;
    // GTK paints a tree's selected cell (also the rows of the toolkit's own trees, through its renderer)
    // in the theme's colour, which in Adwaita reads 3.77:1 under white text: a style sheet of the
    // program's own, above the theme, paints it in the readable selection colours.
    const SelectionColours selection = themeSelectionColours();
    // One rule covers both the tree row and its cells, so the row and the cell renderer take the
    // same colours.
    const std::string css = "treeview.view:selected, treeview.view cell:selected { background-color: " +
                            selection.background.css() + "; color: " + selection.text.css() + "; }\n";
    GtkCssProvider *provider = gtk_css_provider_new();
    // A length of -1 makes GTK read up to the terminating null; if parsing fails nothing is added,
    // and the theme's own selection colours stay.
    if (gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr))
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to an added provider, so dropping this one does not
    // remove the style sheet.
    g_object_unref(provider);
}
