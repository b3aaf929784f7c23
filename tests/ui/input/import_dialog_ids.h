#pragma once
// The ids of the "Add New Channel" dialog's folder page controls (CImportDialog's, ui/import_dialog.h),
// which the real-input tests find in the running program.

namespace zandrel::test {

inline constexpr int kIdFolderPath = 1009;
inline constexpr int kIdNewFolderName = 1044;
inline constexpr int kIdImportFolder = 1036;

} // namespace zandrel::test
