#pragma once
// HTML from outside (an item's subtitle in a feed) made safe to place inside a page of the program:
// the markup is parsed with libxml2's HTML parser (through the one safe entry point) and written out
// again from an allow-list, so that nothing a feed sends can run script, load a frame, style the page,
// submit a form or take over an element id the page relies on.
//
// What survives: text; the text elements (paragraphs, line breaks, emphasis, headings, quotes, code,
// pre-formatted text); links; images; lists; tables. Their attributes only from a short list per
// element: no event handlers (on*), no id, name, style or class. Link targets (href) must be http,
// https or mailto, image sources (src) http or https, after resolving a relative one against the
// base; anything else is dropped with its attribute. Images are kept only from public hosts
// (foundation/public_address.h) unless the caller allows every host (the feed itself came from such a
// host), and every image kept is named by the program's own address for it
// (foundation/page_image_address.h): the page's web engine never loads a picture from the network itself.
// Elements that carry code or other documents
// (script, style, iframe, object, form, svg...) are dropped with everything inside them; any other
// element outside the list is dropped but its content is kept. Comments go. Every text and attribute
// value is escaped again on the way out, and attribute values are always quoted.
#include "foundation/page_image_address.h"

#include <optional>
#include <string>
#include <string_view>

// The safe form of the HTML text; base is the address relative links are resolved against (empty:
// relative links are dropped). The input is read as UTF-8, ill-formed bytes becoming U+FFFD.
// With ImageHosts::Any (a local feed's text), pictures on a host that is not public are kept only when
// they are on ownOrigin, the feed's own "host:port" (foundation/url_utils.h localFeedOrigin).
std::string sanitizeHtml(std::string_view html, std::string_view base = {},
                         ImageHosts images = ImageHosts::Public,
                         const std::optional<std::string> &ownOrigin = std::nullopt);

// Text made safe for HTML text and for quoted attribute values: & < > " ' become character
// references; control characters other than tab, line feed and carriage return (NUL among them) and
// ill-formed UTF-8 become U+FFFD.
std::string escapeHtml(std::string_view text);
