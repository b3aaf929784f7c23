#pragma once
// The messages of the import dialog. Both are posted, never sent.
//
//   WM_IMPORT_REQUEST             import dialog to the main frame   no payload; the frame reads the
//                                                                   dialog's getters (page, document...)
//   "ZandrelImportDlgDownloader"  thread pool to the import dialog  the finished zandrel::DownloadJob
#include "platform/post_target.h"

#include <cstdint>

inline constexpr std::uint32_t WM_IMPORT_REQUEST = 1001;
inline constexpr const char *kImportDownloaderMessageName = "ZandrelImportDlgDownloader";
