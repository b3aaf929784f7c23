#include "engine/page_image_fetch.h"

#include "engine/byte_budget.h"
#include "engine/downloader.h"
#include "foundation/url_utils.h"
#include "tests/support/hostile_documents.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using zandrel::test::emptyRle8Bmp;
using zandrel::test::LocalHttpServer;

class PageImageFetch : public testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("http_proxy");
        ::unsetenv("HTTP_PROXY");
        png_ = zandrel::test::readFile(ZANDREL_TEST_DATA "/images/png_valid.png");
        server_.serve("/p.png", png_, "image/png");
        server_.serve("/page.html", "<html>no picture</html>", "text/html");
        server_.serve("/giant.bmp", emptyRle8Bmp(4096, 4096), "image/bmp");
        // Public-looking names that lead to this machine.
        const std::string port = std::to_string(server_.port());
        zandrel::Downloader::setResolveList({"pictures.example:" + port + ":127.0.0.1"});
    }
    void TearDown() override { zandrel::Downloader::setResolveList({}); }

    std::string named(const std::string &host, const std::string &path) const
    {
        return "http://" + host + ":" + std::to_string(server_.port()) + path;
    }

    LocalHttpServer server_;
    std::string png_;
};

// Only a picture from an address the rule allows arrives, checked: a local address (as written, or as a
// name resolves) gets no request unless the feed itself came from such a host.
TEST_F(PageImageFetch, OnlyCheckedPicturesFromAllowedAddressesArrive)
{
    struct Case {
        const char *what;
        std::string url;
        ImageHosts hosts;
        bool arrives;
        int requests;
    };
    const Case cases[] = {
        {"a local feed's own picture", server_.url("/p.png"), ImageHosts::Any, true, 1},
        {"a name resolving to this machine, local feed", named("pictures.example", "/p.png"), ImageHosts::Any,
         true, 1},
        {"this machine named literally", server_.url("/p.png"), ImageHosts::Public, false, 0},
        {"a public-looking name resolving to this machine", named("pictures.example", "/p.png"),
         ImageHosts::Public, false, 0},
        {"no picture", server_.url("/page.html"), ImageHosts::Any, false, 1},
        {"nothing there", server_.url("/none.png"), ImageHosts::Any, false, 1},
    };
    for (const Case &c : cases) {
        const int before = server_.totalHits();
        const std::optional<zandrel::PageImage> picture = zandrel::fetchPageImage(c.url, c.hosts);
        EXPECT_EQ(picture.has_value(), c.arrives) << c.what;
        EXPECT_EQ(server_.totalHits() - before, c.requests) << c.what;
        if (picture) {
            EXPECT_EQ(picture->bytes, png_) << c.what;
            EXPECT_EQ(picture->mimeType, "image/png") << c.what;
        }
    }
}

// A local feed's exception is its own host and port only: its server's redirect to another private
// address (another service on the same machine) is refused before a request reaches it, and so is that
// address named directly.
TEST_F(PageImageFetch, ALocalFeedsOwnHostCannotRedirectToAnotherPrivateOne)
{
    LocalHttpServer other;
    other.serve("/secret.png", png_, "image/png");
    server_.server().Get("/moved.png", [&](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(other.url("/secret.png"));
    });
    const std::optional<std::string> origin = localFeedOrigin(server_.url("/feed.xml"));
    ASSERT_TRUE(origin);
    EXPECT_TRUE(isAllowedPictureHost(server_.url("/p.png"), origin));
    EXPECT_FALSE(isAllowedPictureHost(other.url("/secret.png"), origin));

    EXPECT_FALSE(zandrel::fetchPageImage(server_.url("/moved.png"), ImageHosts::Any));
    EXPECT_EQ(server_.hits("/moved.png"), 1);
    EXPECT_EQ(other.totalHits(), 0);
    EXPECT_TRUE(zandrel::fetchPageImage(server_.url("/p.png"), ImageHosts::Any));
}

// What the page may be given: the forms the program's image check passes, and WebP and AVIF (decoded only by
// the page's engine) by their signature; no SVG, no markup, nothing over the cap.
TEST_F(PageImageFetch, ThePicturesCheckKnowsTheFormatsThePageShows)
{
    struct Case {
        const char *what;
        std::string bytes;
        const char *mimeType; // empty: refused
    };
    const Case cases[] = {
        {"PNG", png_, "image/png"},
        {"GIF", zandrel::test::readFile(ZANDREL_TEST_DATA "/images/gif_valid.gif"), "image/gif"},
        {"JPEG", zandrel::test::readFile(ZANDREL_TEST_DATA "/images/jpeg_baseline.jpg"), "image/jpeg"},
        {"BMP", emptyRle8Bmp(4096, 4096), "image/bmp"},
        {"WebP",
         std::string("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07\0", 34),
         "image/webp"},
        {"AVIF",
         std::string("\0\0\0\x1c"
                     "ftypavif\0\0\0\0avifmif1miaf",
                     28),
         "image/avif"},
        {"broken GIF", zandrel::test::readFile(ZANDREL_TEST_DATA "/images/gif_lzw_garbage.gif"), ""},
        {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>x()</script></svg>", ""},
        {"markup", "<html>no picture</html>", ""},
        {"WebP over the cap",
         std::string("RIFF\0\0\0\0WEBP", 12) + std::string(zandrel::kPageImageLimits.maxBytes, 'x'), ""},
        {"nothing", "", ""},
    };
    for (const Case &c : cases) {
        const std::optional<zandrel::PageImage> picture = zandrel::checkedPageImage(c.bytes);
        EXPECT_EQ(picture ? picture->mimeType : std::string(), c.mimeType) << c.what;
    }
}

// The body and the pixels the check decodes are held in the byte budget: a 60-byte picture declaring
// 4096 x 4096 counts as the 64 MiB its check takes.
TEST_F(PageImageFetch, ThePixelsOfTheCheckCountAgainstTheBudget)
{
    zandrel::ByteBudget budget(1u << 30);
    EXPECT_TRUE(zandrel::fetchPageImage(server_.url("/giant.bmp"), ImageHosts::Any, &budget));
    EXPECT_GE(budget.peak(), 4096ull * 4096ull * 4ull);
    EXPECT_EQ(budget.inUse(), 0u);
}

} // namespace
