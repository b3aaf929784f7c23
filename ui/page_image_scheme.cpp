#include "ui/page_image_scheme.h"

#include "engine/byte_budget.h"
#include "engine/image_cache.h"
#include "engine/page_image_fetch.h"
#include "foundation/log_file.h"
#include "foundation/page_image_address.h"
#include "ui/webkit_view.h"

#include <webkit2/webkit2.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Pictures fetched at once; the rest wait their turn.
constexpr int kWorkerCount = 4;
// What the pictures in flight may hold in memory together (bodies and the decoding check).
constexpr std::uint64_t kByteBudget = 64ull << 20;

// A few threads that fetch pictures for as long as the program runs. Never destroyed: a transfer may
// still run while the process exits.
class PictureWorkers {
public:
    static PictureWorkers &instance()
    {
        static PictureWorkers *const workers = new PictureWorkers;
        return *workers;
    }

    void post(std::function<void()> work)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
            if (started_ < kWorkerCount && idle_ == 0) {
                ++started_;
                std::thread([this] { run(); }).detach();
            }
        }
        wake_.notify_one();
    }

    zandrel::ByteBudget &budget() { return budget_; }

private:
    PictureWorkers() = default;

    void run()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                wake_.wait(lock, [this] { return !queue_.empty(); });
                --idle_;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    int started_ = 0;
    int idle_ = 0;
    zandrel::ByteBudget budget_{kByteBudget};
};

void finishWithPicture(WebKitURISchemeRequest *request, const zandrel::PageImage &picture)
{
    GBytes *bytes = g_bytes_new(picture.bytes.data(), picture.bytes.size());
    GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(picture.bytes.size()),
                                     picture.mimeType.c_str());
    g_object_unref(stream);
}

void finishWithoutPicture(WebKitURISchemeRequest *request)
{
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "The picture is not available");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// The cached picture of an address, read and checked again (the file is outside the program's hands
// between runs).
std::optional<zandrel::PageImage> cachedPicture(const std::string &url)
{
    const std::filesystem::path file = ImageCache::instance().cachedFile(url);
    if (file.empty())
        return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > zandrel::kPageImageLimits.maxBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        return std::nullopt;
    return zandrel::checkedPageImage(std::move(bytes));
}

// A fetched picture on its way back to the user-interface thread; holds a reference to the request.
struct Answer {
    WebKitURISchemeRequest *request = nullptr;
    std::string url;
    std::optional<zandrel::PageImage> picture;
};

// The image cache's index is written once after a burst of stored pictures (a page shows many at once),
// not once per picture; the program's end writes what is left.
guint &indexSaveSource()
{
    static guint source = 0;
    return source;
}

gboolean saveIndex(gpointer)
{
    indexSaveSource() = 0;
    ImageCache::instance().saveIfChanged();
    return G_SOURCE_REMOVE;
}

void saveIndexSoon()
{
    if (indexSaveSource() == 0)
        indexSaveSource() = g_timeout_add(1000, saveIndex, nullptr);
}

gboolean deliverAnswer(gpointer data)
{
    const std::unique_ptr<Answer> answer(static_cast<Answer *>(data));
    try {
        if (answer->picture) {
            if (ImageCache::instance().store(answer->url, answer->picture->bytes, false))
                saveIndexSoon();
            finishWithPicture(answer->request, *answer->picture);
        } else {
            finishWithoutPicture(answer->request);
        }
    } catch (const std::exception &error) {
        if (LogFile *log = LogFile::instance())
            log->logError("Page picture %s: %s", answer->url, error.what());
        finishWithoutPicture(answer->request);
    }
    g_object_unref(answer->request);
    return G_SOURCE_REMOVE;
}

void fetchLater(WebKitURISchemeRequest *request, PageImageRequest picture)
{
    g_object_ref(request);
    PictureWorkers &workers = PictureWorkers::instance();
    workers.post([request, picture = std::move(picture), &workers] {
        auto answer = std::make_unique<Answer>();
        answer->request = request;
        answer->url = picture.url;
        try {
            answer->picture = zandrel::fetchPageImage(picture.url, picture.hosts, &workers.budget());
        } catch (const std::exception &) {
            answer->picture.reset();
        }
        // The answer is handed to the engine on the thread that runs its main loop.
        g_main_context_invoke(nullptr, deliverAnswer, answer.release());
    });
}

void onPictureRequest(WebKitURISchemeRequest *request, gpointer)
{
    try {
        const std::optional<PageImageRequest> picture =
            readPageImageAddress(webkit_uri_scheme_request_get_uri(request));
        if (!picture) {
            finishWithoutPicture(request);
            return;
        }
        if (const std::optional<zandrel::PageImage> cached = cachedPicture(picture->url)) {
            finishWithPicture(request, *cached);
            return;
        }
        fetchLater(request, *picture);
    } catch (const std::exception &) {
        finishWithoutPicture(request);
    }
}

} // namespace

bool registerPageImageScheme(wxWebView &view)
{
    WebKitWebView *webView = webKitViewOf(view);
    if (webView == nullptr)
        return false;
    WebKitWebContext *context = webkit_web_view_get_context(webView);
    static constexpr const char *registered = "zandrel-page-image-scheme";
    if (g_object_get_data(G_OBJECT(context), registered) == nullptr) {
        webkit_web_context_register_uri_scheme(context, kPageImageScheme, onPictureRequest, nullptr, nullptr);
        g_object_set_data(G_OBJECT(context), registered, GINT_TO_POINTER(1));
    }
    return true;
}
