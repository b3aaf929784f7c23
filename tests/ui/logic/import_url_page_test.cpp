/*
 * Drives ImportUrlPage through its call order: setText checks and normalises the typed address,
 * startDownload hands back the address to fetch, downloadQueued records the request id, and
 * downloadFinished with that id decides from the body or failure whether Add is enabled. A reply
 * whose id is not the latest queued one, or that arrives after a stop or an edit, returns false
 * and leaves the page as it was. The last test checks the file and folder rules of import_pages
 * and how a folder name is taken from a path.
 */
#include "ui/logic/import_url_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A minimal RSS 2.0 document with a channel, which the page reports as "RSS Feed" and accepts for
// import.
const std::string kFeedDocument = "<rss version=\"2.0\"><channel><title>t</title></channel></rss>";
// Well-formed markup that is not a feed, which the page reports as not recognised.
const std::string kHtml = "<html><body>page</body></html>";

using Status = ImportUrlPage::Status;

} // namespace

TEST(ImportUrlPage, TypingAnAddressWaitsThenFetchesTheNormalisedAddressAndEnablesAdd)
{
    ImportUrlPage page;
    // "feed:/" leaves no host, so setText returns false and the status names the missing address;
    // the valid text below returns true, meaning a fetch is now due.
    EXPECT_FALSE(page.setText("feed:/"));
    EXPECT_EQ(page.status(), Status::NoValidUrl);
    EXPECT_EQ(page.statusText(), "No valid URL entered");
    EXPECT_TRUE(page.setText("feed://h.test/rss"));
    EXPECT_EQ(page.statusText(), "Waiting...");
    // Add stays off until a fetched body has been checked, even with a valid address.
    EXPECT_FALSE(page.canAdd());

    const auto url = page.startDownload();
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "http://h.test/rss");
    EXPECT_EQ(page.statusText(), "Getting the document");
    // The id given here is the one downloadFinished must match for its reply to count.
    page.downloadQueued(7);
    EXPECT_FALSE(page.canAdd());

    // With the matching id the reply is taken: the body is kept and its kind becomes the
    // information text.
    EXPECT_TRUE(page.downloadFinished(7, kFeedDocument));
    EXPECT_TRUE(page.canAdd());
    EXPECT_EQ(page.statusText(), "Ready to import");
    EXPECT_EQ(page.informationText(), "RSS Feed");
    EXPECT_EQ(page.fetchedUrl(), "http://h.test/rss");
    EXPECT_EQ(page.body(), kFeedDocument);
}

TEST(ImportUrlPage, PagesAndFailedDownloadsKeepAddDisabledAndSaySo)
{
    // Each case pairs a reply body and download failure with the information line the page must
    // show.
    struct Case {
        const char *name;
        std::string body;
        ChannelFailure failure;
        const char *information;
    };
    // Builds a ChannelFailure from the download result, HTTP status and transfer error; the error
    // is empty unless given.
    const auto failed = [](zandrel::DownloadResult result, long status, std::string error = {}) {
        ChannelFailure failure;
        failure.download = result;
        failure.httpStatus = status;
        failure.transferError = std::move(error);
        return failure;
    };
    // An empty body with an Ok result and status 200 reads like a page that is not a feed, not
    // like a failed download.
    const Case cases[] = {
        {"HTML page", kHtml, {}, "Content not recognised"},
        {"broken feed",
         "<rss><channel><title>t</channel>",
         {},
         "The document is not a readable feed (broken XML, or no feed at all)"},
        {"empty answer", "", failed(zandrel::DownloadResult::Ok, 200), "Content not recognised"},
        // A failed download says why, as the channel list does.
        {"not found", "", failed(zandrel::DownloadResult::HttpError, 404),
         "The document could not be downloaded: The server answered 404 (Not Found)"},
        {"no answer in time", "", failed(zandrel::DownloadResult::TimedOut, 0),
         "The document could not be downloaded: The server took too long to answer"},
        {"no connection", "", failed(zandrel::DownloadResult::NetworkError, 0, "Couldn't connect to server"),
         "The document could not be downloaded: Couldn't connect to server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImportUrlPage page;
        page.setText("http://h.test/x");
        page.startDownload();
        page.downloadQueued(1);
        // True because id 1 matches the queued request; whether Add is enabled comes from the body
        // and failure, not from this return value.
        EXPECT_TRUE(page.downloadFinished(1, c.body, c.failure));
        EXPECT_FALSE(page.canAdd());
        EXPECT_EQ(page.statusText(), "Importing is not possible");
        EXPECT_EQ(page.informationText(), c.information);
        // A refused body is not kept, so nothing can be imported from it later.
        EXPECT_TRUE(page.body().empty());
    }
}

TEST(ImportUrlPage, AWaitTellsItsTimeAndCanBeStoppedAndItsReplyIsThenDropped)
{
    ImportUrlPage page;
    page.setText("http://h.test/slow");
    page.startDownload();
    page.downloadQueued(4);
    EXPECT_TRUE(page.downloading());
    // With zero seconds and zero bytes the progress suffix is left out.
    EXPECT_EQ(page.statusText(0, 0), "Getting the document");
    // Elapsed seconds and bytes received are appended in parentheses once there are any.
    EXPECT_EQ(page.statusText(12, 3456), "Getting the document (12 s, 3456 bytes so far)");

    // Returns true only while a download runs; the second call below finds none and returns false.
    EXPECT_TRUE(page.stopDownload());
    EXPECT_FALSE(page.downloading());
    EXPECT_EQ(page.statusText(12, 3456), "Stopped");
    EXPECT_FALSE(page.stopDownload());
    // The stopped download's reply changes nothing.
    EXPECT_FALSE(page.downloadFinished(4, kFeedDocument));
    EXPECT_FALSE(page.canAdd());
    // The status stays Stopped instead of taking the late reply's result.
    EXPECT_EQ(page.status(), Status::Stopped);
    // Typing fetches again.
    EXPECT_TRUE(page.setText("http://h.test/slower"));
    EXPECT_EQ(page.statusText(), "Waiting...");
}

TEST(ImportUrlPage, ReplyForAnOlderRequestIsDropped)
{
    ImportUrlPage page;
    page.setText("http://h.test/slow");
    page.startDownload();
    page.downloadQueued(1);
    // Changing the text and starting again makes id 2 the only request whose reply counts.
    page.setText("http://h.test/fast");
    page.startDownload();
    page.downloadQueued(2);

    // The later request answers first, and its HTML body sets the page's result.
    EXPECT_TRUE(page.downloadFinished(2, kHtml));
    // The slow reply for the first address comes last and must not turn Add on.
    EXPECT_FALSE(page.downloadFinished(1, kFeedDocument));
    EXPECT_FALSE(page.canAdd());
    // The information still reflects the HTML reply, not the feed that came afterwards.
    EXPECT_EQ(page.informationText(), "Content not recognised");

    // A reply nobody asked for is dropped too.
    EXPECT_FALSE(page.downloadFinished(99, kFeedDocument));
}

TEST(ImportUrlPage, EditingTheAddressForgetsTheTestedDocumentAndAnyReplyOnItsWay)
{
    ImportUrlPage page;
    page.setText("http://h.test/a");
    page.startDownload();
    page.downloadQueued(1);
    ASSERT_TRUE(page.downloadFinished(1, kFeedDocument));
    ASSERT_TRUE(page.canAdd());

    // An edit discards the checked body, its URL and its information, so Add cannot use a document
    // fetched for other text.
    page.setText("http://h.test/ab");
    EXPECT_FALSE(page.canAdd());
    EXPECT_TRUE(page.body().empty());
    EXPECT_TRUE(page.fetchedUrl().empty());
    EXPECT_TRUE(page.informationText().empty());

    // Pending when the text changes: the reply answers the old text.
    page.startDownload();
    page.downloadQueued(2);
    // Text that is not an address both orphans request 2 and leaves startDownload with nothing to
    // fetch.
    page.setText("not an address");
    EXPECT_FALSE(page.downloadFinished(2, kFeedDocument));
    EXPECT_FALSE(page.canAdd());
    EXPECT_FALSE(page.startDownload());

    // Setting the same text again keeps what was tested.
    page.setText("http://h.test/c");
    page.startDownload();
    page.downloadQueued(3);
    ASSERT_TRUE(page.downloadFinished(3, kFeedDocument));
    // Setting identical text is not an edit, so the checked feed and Add stay.
    page.setText("http://h.test/c");
    EXPECT_TRUE(page.canAdd());
}

TEST(ImportPages, FileAndFolderRulesAndTheProposedFolderName)
{
    // A file can be imported only when a path is given.
    EXPECT_FALSE(import_pages::canImportFile(""));
    EXPECT_TRUE(import_pages::canImportFile("/x.qel"));
    // A folder needs both a path and a name.
    EXPECT_FALSE(import_pages::canImportFolder("/a", ""));
    EXPECT_FALSE(import_pages::canImportFolder("", "a"));
    EXPECT_TRUE(import_pages::canImportFolder("/a", "a"));

    // A trailing slash is dropped before the last part is taken; "/" stays "/" and an empty path
    // gives an empty name.
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
        {"/home/me/News", "News"}, {"/home/me/News/", "News"}, {"News", "News"}, {"/", "/"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(import_pages::folderNameFromPath(c.path), c.name) << c.path;
}
