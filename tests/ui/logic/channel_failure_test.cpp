#include "ui/logic/channel_failure.h"

#include <gtest/gtest.h>

namespace {

using zandrel::DownloadResult;

TEST(ChannelFailure, ReasonsByHowTheRefreshEnded)
{
    struct Case {
        const char *name;
        ChannelFailure failure;
        const char *want;
    } cases[] = {
        {"404", {DownloadResult::HttpError, 404, "", false, ""}, "The server answered 404 (Not Found)"},
        {"a status without a phrase",
         {DownloadResult::HttpError, 418, "", false, ""},
         "The server answered 418"},
        {"stopped server",
         {DownloadResult::NetworkError, 0, "Couldn't connect to server", false, ""},
         "Couldn't connect to server"},
        {"no words", {DownloadResult::NetworkError, 0, "", false, ""}, "No answer from the server"},
        {"timed out", {DownloadResult::TimedOut, 0, "", false, ""}, "The server took too long to answer"},
        {"too large",
         {DownloadResult::TooLarge, 200, "", false, ""},
         "The document is larger than the program takes"},
        {"refused",
         {DownloadResult::Refused, 0, "", false, ""},
         "The address was refused (not http or https, too many redirections, or a host that is not allowed)"},
        {"broken XML",
         {DownloadResult::Ok, 200, "", true, ""},
         "The document is not a readable feed (broken XML, or no feed at all)"},
        {"a run that ended with another exception",
         {DownloadResult::Ok, 200, "", false, "No channel to update"},
         "No channel to update"},
        // The database's code, not the operation's text, says what happened.
        {"a full disk",
         {DownloadResult::Ok, 200, "", false, "Error committing database transaction", 13},
         "the disk is full"},
        {"a disk error (an extended code)",
         {DownloadResult::Ok, 200, "", false, "SQLiteStmt::step()", 778},
         "the disk reported an error while reading or writing it"},
        {"a lock held elsewhere",
         {DownloadResult::Ok, 200, "", false, "Error starting database transaction", 5},
         "another program is using it"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(channelFailureReason(c.failure), c.want) << c.name;
}

TEST(ChannelFailure, LogLineNamesTheChannelWithoutCredentials)
{
    EXPECT_EQ(channelFailureLogLine("Daily", "http://joe:secret@127.0.0.1:8080/feed.xml", "No answer"),
              "Channel \"Daily\" (http://***@127.0.0.1:8080/feed.xml) not updated: No answer");
}

} // namespace
