#pragma once
// The GTK themes the windows are checked in: light, dark and high contrast, each run named after its theme.
#include "tests/ui/input/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel::test {

inline auto checkedThemes()
{
    return testing::Values("Adwaita", "Adwaita:dark", "HighContrast");
}

inline std::string themeParamName(const testing::TestParamInfo<const char *> &info)
{
    return themeTestName(info.param);
}

} // namespace zandrel::test
