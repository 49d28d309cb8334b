/*
 * Checks how a program's path is found: a stored path that passes the check is used as it is,
 * otherwise the user is asked until an answer passes or they give up. The check and the question
 * are lambdas, so no file or dialog is involved. The store lives in memory and is made anew for
 * each case.
 */
#include "db/programPath.h"
#include "db/settings.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <vector>

namespace {
// Base classes are built in the order they are listed, so this one comes first in MemoryStore and
// the stream exists before wxFileConfig's constructor reads from it.
struct EmptyText {
    wxStringInputStream text{wxString()};
};
// A store read from an empty text: it lives in memory only.
struct MemoryStore : EmptyText, wxFileConfig {
    MemoryStore() : wxFileConfig(text) {}
};
}  // namespace

TEST(ProgramPath, AStoredPathThatWorksIsUsedWithoutAsking)
{
    MemoryStore store;
    settings::WriteRoot(store, "Tools/mysql", "/good");
    int asked = 0;
    const wxString path = programPath::Locate(
        store, "Tools/mysql", [](const wxString& p) { return p == "/good"; },
        [&](wxString&) { return ++asked, false; });
    EXPECT_EQ(path, "/good");
    EXPECT_EQ(asked, 0);
}

TEST(ProgramPath, TheUserIsAskedUntilAnAnswerWorksAndThatAnswerIsRemembered)
{
    const struct {
        const char* what;
        const char* stored;
        std::vector<const char*> answers;  // nullptr: the user gives up
        const char* result;
        const char* storedAfter;
        int asks;
    } cases[] = {
        {"nothing stored, first answer works", "", {"/good"}, "/good", "/good", 1},
        {"a stale path, then nothing chosen, then one that works",
         "/gone",
         {"", "/bad", "/good"},
         "/good",
         "/good",
         3},
        {"giving up leaves the store as it was", "/gone", {"/bad", nullptr}, "", "/gone", 2},
        {"giving up at once", "", {nullptr}, "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore store;
        settings::WriteRoot(store, "CalculatorPath", c.stored);
        size_t asked = 0;
        const wxString path = programPath::Locate(
            store, "CalculatorPath", [](const wxString& p) { return p == "/good"; },
            [&](wxString& answer) {
                // Giving up counts as a question too: with {"/bad", nullptr} the second call
                // returns false and leaves `asked` at 2. Running past the list also gives up, so
                // the loop under test ends.
                if (asked >= c.answers.size() || !c.answers[asked]) {
                    ++asked;
                    return false;
                }
                answer = c.answers[asked++];
                return true;
            });
        EXPECT_EQ(path, c.result);
        EXPECT_EQ(settings::ReadRoot(store, "CalculatorPath"), c.storedAfter);
        EXPECT_EQ(asked, static_cast<size_t>(c.asks));
    }
}
