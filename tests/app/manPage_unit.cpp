// The manual page and --help tell of the same command line: what one gains, the other must
// gain too, or this fails.

#include "app/batchOptions.h"
#include "tests/support/command.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// The options named in `text`: "--word" or "-h", not the hyphen inside a word.
std::set<std::string> OptionsIn(const std::string& text)
{
    static const std::regex option("(^|[^A-Za-z0-9-])(--?[a-z][a-z-]*)");
    std::set<std::string> found;
    for (auto i = std::sregex_iterator(text.begin(), text.end(), option);
         i != std::sregex_iterator(); ++i)
        found.insert((*i)[2]);
    return found;
}

// The section of the manual page from ".SH name" to the next ".SH", with roff's minus signs
// and font changes made plain text.
std::string ManSection(const std::string& page, const std::string& name)
{
    const size_t start = page.find("\n.SH " + name + "\n");
    if (start == std::string::npos)
        return "";
    const size_t end = page.find("\n.SH ", start + 1);
    std::string text = page.substr(start, end == std::string::npos ? end : end - start);
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

// The lines of the manual page's section that follow ".TP": the options it describes.
std::string TaggedLines(const std::string& section)
{
    std::string tags;
    for (size_t at = section.find("\n.TP\n"); at != std::string::npos;
         at = section.find("\n.TP\n", at + 1)) {
        const size_t line = at + 5;
        tags += section.substr(line, section.find('\n', line) - line) + "\n";
    }
    return tags;
}

TEST(ManualPage, DescribesEveryOptionOfHelpAndNamesNoOther)
{
    const std::string page = testing_support::FileBytes(VEXA_SOURCE_DIR
                                                        "/packaging/vexa-reports.1");
    ASSERT_FALSE(page.empty());
    const std::string help = BatchUsage().ToStdString();
    const std::set<std::string> helped = OptionsIn(help);
    ASSERT_TRUE(helped.count("--batch") && helped.count("--display") && helped.count("-h"))
        << help;

    const std::string options = ManSection(page, "OPTIONS");
    EXPECT_EQ(OptionsIn(TaggedLines(options)), helped) << "entries of OPTIONS";
    // Also what the text between the entries mentions.
    EXPECT_EQ(OptionsIn(options), helped) << "anything OPTIONS names";

    // The synopsis shows the forms of the usage's first lines.
    const std::string usage = help.substr(0, help.find("\n\n"));
    EXPECT_EQ(OptionsIn(ManSection(page, "SYNOPSIS")), OptionsIn(usage)) << usage;
}

}  // namespace
