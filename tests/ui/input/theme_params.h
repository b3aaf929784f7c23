#pragma once
// The GTK themes the windows are checked in: light, dark and high contrast, named for test names.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zandrel::test {

inline auto checkedThemes()
{
    return testing::Values("Adwaita", "Adwaita:dark", "HighContrast");
}

// "Adwaita:dark" -> "Adwaitadark": a test name holds letters and digits only.
inline std::string themeTestName(const testing::TestParamInfo<const char *> &info)
{
    std::string name;
    for (const char c : std::string(info.param))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

} // namespace zandrel::test
