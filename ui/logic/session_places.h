#pragma once
// Which window places a session can be trusted with. An X server reports where each window is and puts
// a window where it asks to be; a Wayland compositor does neither: the toolkit reports 0,0 (or the offsets
// of its own window decorations) as every window's place, and the place a window asks for is ignored.
// Such a place, stored, would put the window in the wrong place at the next start under X11. So only a
// session that reports places stores them; elsewhere a window keeps the place stored before and stores
// only its new size.
#include "engine/ticker_settings.h"
#include "ui/logic/frame_rect.h"

#include <vector>

// The rectangle to store for a window shown at `shown`, whose stored rectangle is `stored`. Where the
// session reports no places: the stored place with the shown size; when no place was stored (all four
// numbers 0), the shown size centred on the first display, the place the window takes by default (with
// no display, nothing new is stored).
WindowRect placeToStore(const WindowRect &shown, const WindowRect &stored, bool sessionReportsPlaces,
                        const std::vector<DisplayArea> &displays);
