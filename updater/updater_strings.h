#pragma once
// The updater's own string table: every text its windows show, by numeric id. Texts are UTF-8; formats
// keep their printf conversions ("%u", "%s"). The look-up is the one both programs use
// (foundation/string_table.h); the texts are the updater's own.
#include <string>

namespace updater {

inline constexpr int kStrAboutMenu = 101;
inline constexpr int kStrColumnName = 102;
inline constexpr int kStrColumnVersion = 104;
inline constexpr int kStrColumnSize = 105;
inline constexpr int kStrLocalListNotFound = 108;
inline constexpr int kStrCheckingDots = 109;
inline constexpr int kStrChecking = 110;
inline constexpr int kStrPleaseWait = 111;
inline constexpr int kStrRemoteListNotFound = 112;
inline constexpr int kStrNoUpdates = 113;
inline constexpr int kStrUpdatesAvailable = 115;
inline constexpr int kStrNotReady = 116;
inline constexpr int kStrInstallOne = 117;
inline constexpr int kStrInstallMany = 118;
inline constexpr int kStrNoItems = 119;
inline constexpr int kStrClose = 120;
inline constexpr int kStrStop = 121;
inline constexpr int kStrDownloading = 122;
inline constexpr int kStrBackingUp = 123;
inline constexpr int kStrUpdatingFiles = 124;
inline constexpr int kStrCleaningUp = 125;
inline constexpr int kStrFinishing = 126;
inline constexpr int kStrFolderNotWritable = 127;
inline constexpr int kStrUpdated = 128;
inline constexpr int kStrPartlyUpdated = 129;
inline constexpr int kStrUpdateFailed = 130;
inline constexpr int kStrAlreadyRunning = 131;
inline constexpr int kStrQuit = 132;
inline constexpr int kStrAboutTitle = 133;
inline constexpr int kStrCatalogueRefused = 134;
inline constexpr int kStrPackageManaged = 135;
inline constexpr int kStrAppName = 57344;

// The text with that id; empty when the table has none.
std::string loadString(int id);

} // namespace updater
