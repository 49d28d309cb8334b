/*
 * Checks how connection profiles are parsed, numbered and kept in the settings store. Two table
 * tests cover the port and timeout text. The other tests work on a store the fixture fills with
 * three profiles, kept as the numbered groups 0 to 2 under /Databases. Tests that ask what was
 * really saved delete the installed config object and fetch a new one, after which the old pointer
 * must not be used.
 */
#include "app/myConfig.h"
#include "db/kcProfile.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace {

// ParsePort gives 0 both for the text "0" and for text it refuses, so the result alone does not
// tell them apart. 4294967296 is one past the largest 32-bit value.
TEST(ProfilePort, WholeTextMustBeAnUnsignedDecimalNumber)
{
    const struct {
        const char* text;
        unsigned port;
    } cases[] = {
        {"3306", 3306},    {"0", 0},
        {"", 0},           {"3306 ", 0},
        {" 3306", 0},      {"+3306", 0},
        {"-1", 0},         {"33o6", 0},
        {"0x10", 0},       {"4294967295", 4294967295u},
        {"4294967296", 0}, {"99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profiles::ParsePort(c.text), c.port) << "'" << c.text << "'";
}

// Unlike a port, a timeout may have blanks around it, and a refusal gives 600 because 0 already
// means no limit. 9999999999 does not fit 32 bits, so it gives 600 too.
TEST(ProfileTimeout, SecondsWithZeroForNoLimitAndTheDefaultOtherwise)
{
    const struct {
        const char* text;
        unsigned seconds;
    } cases[] = {
        {"30", 30},          {"0", 0},     {" 45 ", 45},
        {"", 600},           {"abc", 600}, {"-5", 600},
        {"3.5", 600},        {"10s", 600}, {"999999999", 999999999u},
        {"9999999999", 600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profiles::ParseTimeout(c.text), c.seconds) << "'" << c.text << "'";
}

class ProfileStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ResetSettings();
        store = myConfig::Get();
        // Writing at index Count appends, so the titles land at 0, 1 and 2.
        for (const char* title : {"zero", "one", "two"})
            profiles::Write(*store, profiles::Count(*store),
                            {title, wxString("h-") + title, "1", "d", "u", "p", ""});
    }
    void TearDown() override { testing_support::ResetSettings(); }

    std::vector<wxString> Titles()
    {
        std::vector<wxString> titles;
        for (unsigned n = 0; n < profiles::Count(*store); ++n)
            titles.push_back(profiles::Read(*store, n).title);
        return titles;
    }

    myConfig* store = nullptr;
};

TEST_F(ProfileStore, DeletingRenumbersTheLaterProfilesDown)
{
    profiles::Delete(*store, 1);
    EXPECT_EQ(Titles(), (std::vector<wxString>{"zero", "two"}));
    EXPECT_EQ(profiles::Read(*store, 1).host, "h-two");
    EXPECT_FALSE(store->HasGroup("/Databases/2"));

    // Index 1 again: "two" has moved down into the place "one" left.
    profiles::Delete(*store, 1);
    EXPECT_EQ(Titles(), (std::vector<wxString>{"zero"}));
    profiles::Delete(*store, 0);
    EXPECT_EQ(profiles::Count(*store), 0u);
}

TEST_F(ProfileStore, DeletionSurvivesReopeningTheStore)
{
    profiles::Delete(*store, 0);
    // Set(nullptr) hands back the installed config object. Deleting it leaves `store` dangling
    // until the next line fetches a new one.
    delete wxConfigBase::Set(nullptr);
    store = myConfig::Get();
    EXPECT_EQ(Titles(), (std::vector<wxString>{"one", "two"}));
}

TEST_F(ProfileStore, TimeoutIsStoredBesideTheOtherKeys)
{
    kcProfile p = profiles::Read(*store, 1);
    EXPECT_TRUE(p.timeout.empty());
    p.timeout = "45";
    profiles::Write(*store, 1, p);
    delete wxConfigBase::Set(nullptr);
    store = myConfig::Get();
    store->SetPath("/Databases");
    EXPECT_EQ(store->Read("1/Timeout"), "45");
    EXPECT_EQ(profiles::Read(*store, 1).timeout, "45");
    EXPECT_EQ(profiles::Read(*store, 1).host, "h-one");
}

TEST_F(ProfileStore, AbsentKeysReadAsEmptyText)
{
    store->SetPath("/Databases");
    // The fixture's profiles hold 0 to 2, so this group is the fourth and Count gives 4 below.
    store->Write("3/Title", "only a title");
    const kcProfile p = profiles::Read(*store, 3);
    EXPECT_EQ(p.title, "only a title");
    EXPECT_TRUE(p.host.empty() && p.port.empty() && p.database.empty() && p.user.empty() &&
                p.pass.empty() && p.timeout.empty());
    // Reading a profile that is not there must not make one.
    EXPECT_TRUE(profiles::Read(*store, 17).title.empty());
    EXPECT_EQ(profiles::Count(*store), 4u);
}

}  // namespace
