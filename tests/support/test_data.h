#pragma once
// The files of tests/data, for the test programs whose target defines ZANDREL_TEST_DATA (their folder).
#include "tests/support/temp_home.h"

#include <filesystem>
#include <string>

namespace zandrel::test {

// The bytes of a file of tests/data; empty when it cannot be read.
inline std::string dataFile(const std::string &name)
{
    return readFile(std::filesystem::path(ZANDREL_TEST_DATA) / name);
}

} // namespace zandrel::test
