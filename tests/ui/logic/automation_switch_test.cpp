// The automation server's switches on zandrel3's command line: recognised in any case after "/" or "-",
// and nothing else taken for one.
#include "ui/logic/command_line_argument.h"

#include <gtest/gtest.h>

namespace {

TEST(AutomationSwitch, OnlyEmbeddingAndAutomationAfterASlashOrDash)
{
    for (const char *argument :
         {"/Embedding", "-Embedding", "/embedding", "-EMBEDDING", "/Automation", "-automation"})
        EXPECT_TRUE(isAutomationSwitch(argument)) << argument;
    for (const char *argument : {"", "/", "-", "Embedding", "/Embeddings", "/Embed", "--Embedding",
                                 "/Regserver", "/Automation/", "feed:/Automation", "\\Embedding"})
        EXPECT_FALSE(isAutomationSwitch(argument)) << argument;
}

} // namespace
