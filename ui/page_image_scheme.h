#pragma once
// The program's own address scheme for the headline page's pictures (foundation/page_image_address.h),
// served to the web engine behind a wxWebView. A request is answered from the image cache when it holds
// the picture; otherwise a worker fetches it on the checked road (engine/page_image_fetch.h), and the
// answer comes back on the user-interface thread, where the picture is stored in the cache and handed
// to the engine. A picture that cannot be had is answered with an error (the page shows no picture).

class wxWebView;

// Registers the scheme with the web engine's context of the view (once per context: the program's views
// share one). False when the view has no WebKit view.
bool registerPageImageScheme(wxWebView &view);
