/*
 * Checks where the settings store puts its file, which permissions the file and its folder get,
 * and that values survive a round trip through the disk. Each test points XDG_CONFIG_HOME at a
 * folder of its own through a scoped guard, which must exist before a store is built. Values are
 * read back through a second store, after the first has been flushed and destroyed.
 */
#include "app/myConfig.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// A failed stat gives 0, so a missing file fails the comparisons with 0600 and 0700.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return st.st_mode & 0777;
}

// Points XDG_CONFIG_HOME at `dir` for the life of the object.
class ConfigHome {
public:
    explicit ConfigHome(const std::string& dir)
    {
        // Set(nullptr) hands the global config object to the caller; left in place, it would
        // outlive the change of folder.
        delete wxConfigBase::Set(nullptr);
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~ConfigHome()
    {
        delete wxConfigBase::Set(nullptr);
        ::setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

TEST(SettingsStore, LivesInTheXdgConfigFolder)
{
    ConfigHome home("/somewhere/else");
    EXPECT_EQ(myConfig::FilePath(), "/somewhere/else/Morvel Reports.conf");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(myConfig::FilePath(),
              wxString(testing_support::TestHome()) + "/.config/Morvel Reports.conf");
}

TEST(SettingsStore, CreatesItsFolderAndAnOwnerOnlyFile)
{
    const std::string dir = testing_support::TestHome() + "/fresh/config";
    // Leftovers of an earlier run would hide a store that fails to create its folders.
    std::filesystem::remove_all(testing_support::TestHome() + "/fresh");
    ConfigHome home(dir);
    {
        myConfig store;
        store.SetPath("/Databases");
        store.Write("0/Pass", "secret");
        ASSERT_TRUE(store.Flush());
    }
    const std::string file = dir + "/Morvel Reports.conf";
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(dir), 0700u);
    myConfig again;
    wxString pass;
    EXPECT_TRUE(again.Read("/Databases/0/Pass", &pass));
    EXPECT_EQ(pass, "secret");
}

TEST(SettingsStore, TightensAFileOthersCouldRead)
{
    const std::string dir = testing_support::TestHome() + "/loose";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/Morvel Reports.conf") << "[Databases/0]\nPass=secret\n";
    ::chmod((dir + "/Morvel Reports.conf").c_str(), 0644);
    ConfigHome home(dir);
    myConfig store;
    // An unrelated key gives Flush a change to write; the loaded password entry is not touched.
    store.Write("/CalculatorPath", "/usr/bin/true");
    store.Flush();
    EXPECT_EQ(ModeOf(dir + "/Morvel Reports.conf"), 0600u);
}

TEST(SettingsStore, KeepsValuesExactlyAsTyped)
{
    const std::string dir = testing_support::TestHome() + "/values";
    ConfigHome home(dir);
    // Each value holds something a config file could alter: a variable reference, outer spaces,
    // quotes and backslashes, non-ASCII letters, or format signs.
    const wxString values[] = {"pa$HOME word", " leading and trailing ", "quote \" and \\ slash",
                               "Café Ünïcødé ✓", "%u/%s"};
    {
        myConfig store;
        store.SetPath("/Databases");
        for (unsigned i = 0; i < std::size(values); ++i)
            store.Write(wxString::Format("%u/Pass", i), values[i]);
        store.Flush();
    }
    myConfig store;
    store.SetPath("/Databases");
    for (unsigned i = 0; i < std::size(values); ++i) {
        wxString read;
        store.Read(wxString::Format("%u/Pass", i), &read);
        EXPECT_EQ(read, values[i]);
    }
}

}  // namespace
