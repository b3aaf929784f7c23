#pragma once
// Why a channel's refresh failed, in the words its row's tip, the banner and the log use, and the log line
// that names the channel.
#include "engine/downloader.h"

#include <string>

// What a finished channel update tells of its failure.
struct ChannelFailure {
    zandrel::DownloadResult download = zandrel::DownloadResult::NetworkError;
    long httpStatus = 0;
    // The transfer library's words when no answer came.
    std::string transferError;
    // The document arrived but is no feed (no parser takes it, or its XML is broken).
    bool documentRefused = false;
    // What ended the run when it failed before or after the transfer (a database error).
    std::string runError;
    // The database's result code when a database error ended the run; 0 otherwise.
    int databaseError = 0;
};

// "The server answered 404 (Not Found)", "Couldn't connect to server", "The document is not a readable
// feed (broken XML or no feed at all)", "Timed out", "the disk is full" (a database error, in the words
// the database error message uses), ...
std::string channelFailureReason(const ChannelFailure &failure);

// The log's line: `Channel "<name>" (<address>) not updated: <reason>`, the address without its user
// name and password.
std::string channelFailureLogLine(const std::string &name, const std::string &address,
                                  const std::string &reason);
