// Hostile documents through the model's real readers, each in a child with a time and memory limit:
// channel files (PARSEDEF definitions) and the older library files, amplified by an internal entity or
// flooded with attributes, are refused quickly.
#include "model/channel_library.h"
#include "model/parsedef_loader.h"

#include "tests/support/hostile_documents.h"
#include "tests/support/limited_run.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using zandrel::test::describe;
using zandrel::test::LimitedOutcome;
using zandrel::test::runLimited;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

struct Document {
    const char *name;
    std::string text;
};

TEST(HostileModelDocuments, ChannelFilesAreRefused)
{
    const std::string refs = zandrel::test::entityReferences();
    const Document documents[] = {
        {"amplifiedDefinition", zandrel::test::bigEntityDoctype("parsedef") + "<parsedef url=\"http://x/\" name=\"" +
                                    refs + "\"><rules><start><table/></start></rules></parsedef>"},
        {"floodedDefinition", "<parsedef url=\"http://x/\"><rules><start><table" + zandrel::test::manyAttributes() +
                                  "/></start></rules></parsedef>"},
    };
    TempDir dir;
    for (const auto &doc : documents) {
        const auto path = dir / (std::string(doc.name) + ".qelx");
        writeFile(path, doc.text);
        const auto outcome = runLimited([&] {
            ParsedefLoader loader;
            return loader.loadFile(path.string()) == -1 && !loader.isLoaded();
        });
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << doc.name << ": " << describe(outcome);
    }
}

TEST(HostileModelDocuments, OlderLibraryFilesAreRefused)
{
    const Document documents[] = {
        {"amplifiedLibrary", zandrel::test::bigEntityDoctype("ZandrelLibrary") +
                                 "<ZandrelLibrary><NetChannel id=\"1\" name=\"" + zandrel::test::entityReferences() +
                                 "\"/></ZandrelLibrary>"},
        {"floodedLibrary", "<ZandrelLibrary><NetChannel id=\"1\"" + zandrel::test::manyAttributes() +
                               "/></ZandrelLibrary>"},
    };
    TempDir dir;
    for (const auto &doc : documents) {
        const auto path = dir / (std::string(doc.name) + ".xml");
        writeFile(path, doc.text);
        const auto outcome = runLimited([&] {
            ChannelLibrary library;
            try {
                library.loadLibrary(path.string());
            } catch (const std::exception &) {
                return library.getChannelCount() == 0;
            }
            return false;
        });
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << doc.name << ": " << describe(outcome);
    }
}

} // namespace
