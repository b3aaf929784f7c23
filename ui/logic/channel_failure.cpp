/*
 * Turns a finished update's failure record into one reason text by checking its sources in a fixed
 * order: a nonzero database code, then a run error, then a refused document, and only then the
 * download result. It also builds the log line around that reason.
 */
#include "ui/logic/channel_failure.h"

#include "foundation/url_utils.h"
#include "ui/logic/start_up_problem.h"
#include "ui/res/string_table.h"

#include <fmt/printf.h>

namespace {

// The reason phrases of the statuses a feed's server commonly answers with.
const char *statusPhrase(long status)
{
    // A status not listed here returns null, which the caller takes as having no phrase.
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 410:
        return "Gone";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return nullptr;
    }
}

} // namespace

std::string channelFailureReason(const ChannelFailure &failure)
{
    // Checked first, so a transfer that went fine but whose result could not be stored still reads
    // as a database error.
    if (failure.databaseError != 0)
        return plainDatabaseReason(failure.databaseError);
    if (!failure.runError.empty())
        return failure.runError;
    if (failure.documentRefused)
        return loadString(kStrFailNotAFeed);
    switch (failure.download) {
    case zandrel::DownloadResult::HttpError: {
        // A status of 0 means no HTTP answer arrived, so it gets the same no-answer text as a
        // silent network failure.
        if (failure.httpStatus == 0)
            return loadString(kStrFailNoAnswer);
        const char *phrase = statusPhrase(failure.httpStatus);
        std::string text = fmt::sprintf(loadString(kStrFailHttpStatus), failure.httpStatus);
        // A listed status gains its phrase in parentheses: 404 becomes the status text followed by
        // " (Not Found)". An unlisted one, such as 418, keeps the bare status text.
        return phrase != nullptr ? text + " (" + phrase + ")" : text;
    }
    case zandrel::DownloadResult::TimedOut:
        return loadString(kStrFailTimedOut);
    case zandrel::DownloadResult::TooLarge:
        return loadString(kStrFailTooLarge);
    case zandrel::DownloadResult::Refused:
        return loadString(kStrFailRefused);
    case zandrel::DownloadResult::NetworkError:
        // When the transfer library gave no words, the generic no-answer text stands in.
        return failure.transferError.empty() ? loadString(kStrFailNoAnswer) : failure.transferError;
    // Results that are not failures fall through to the no-answer text below, so every path
    // returns some reason.
    case zandrel::DownloadResult::Ok:
    case zandrel::DownloadResult::NotModified:
    case zandrel::DownloadResult::Cancelled:
        break;
    }
    return loadString(kStrFailNoAnswer);
}

std::string channelFailureLogLine(const std::string &name, const std::string &address,
                                  const std::string &reason)
{
    return fmt::sprintf(loadString(kStrChannelFailedLog), name, addressWithoutCredentials(address), reason);
}
