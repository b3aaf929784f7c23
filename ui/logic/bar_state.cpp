/*
 * Keeps the two bar flags as 0 or 1 integers under fixed keys of one profile section. Loading
 * treats any nonzero value as shown, and a missing key reads as 1.
 */
#include "ui/logic/bar_state.h"

#include "platform/private_profile.h"

namespace {

constexpr const char *kSection = "BarState";
constexpr const char *kToolBar = "ToolBar";
constexpr const char *kStatusBar = "StatusBar";

} // namespace

BarState loadBarState(const std::filesystem::path &iniFile)
{
    using zandrel::platform::getProfileInt;
    return {getProfileInt(kSection, kToolBar, 1, iniFile) != 0,
            getProfileInt(kSection, kStatusBar, 1, iniFile) != 0};
}

bool saveBarState(const BarState &state, const std::filesystem::path &iniFile)
{
    zandrel::platform::ProfileWriteBatch batch(iniFile);
    batch.writeInt(kSection, kToolBar, state.toolBar ? 1 : 0);
    batch.writeInt(kSection, kStatusBar, state.statusBar ? 1 : 0);
    // Both keys go into one batch, and the result is that of its commit.
    return batch.commit();
}
