// The catalogs as translators leave them: every text of the windows translated in each
// po/LANG.po, the mnemonic and the accelerator of a menu text kept, the placeholders of a
// format the same and in the same order, and the template what the sources say. The build
// compiles the catalogs with msgfmt --check, which catches a broken one; these catch what
// msgfmt lets through.

#include "app/translations.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <wx/uilocale.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CommandOutput;
using testing_support::ShellQuoted;

struct Entry {
    std::string context, id, text;  // as written in the file, escapes and all
    bool fuzzy = false;
    int line = 0;
};

// The entries of a .po or .pot file, the header left out.
std::vector<Entry> ReadCatalog(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<Entry> entries;
    Entry current;
    std::string* continued = nullptr;
    std::string line;
    int number = 0;
    bool plural = false;
    auto finish = [&] {
        if (!current.id.empty())
            entries.push_back(current);
        current = Entry();
        continued = nullptr;
        plural = false;
    };
    auto quoted = [](const std::string& l) {
        const size_t open = l.find('"');
        return open == std::string::npos ? std::string()
                                         : l.substr(open + 1, l.rfind('"') - open - 1);
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) {
            finish();
        } else if (line.rfind("#,", 0) == 0) {
            current.fuzzy = current.fuzzy || line.find("fuzzy") != std::string::npos;
        } else if (line.rfind("#", 0) == 0) {
            continue;
        } else if (line.rfind("msgctxt ", 0) == 0) {
            current.context = quoted(line);
            continued = &current.context;
        } else if (line.rfind("msgid_plural ", 0) == 0) {
            plural = true;
            continued = nullptr;
        } else if (line.rfind("msgid ", 0) == 0) {
            current.id = quoted(line);
            current.line = number;
            continued = &current.id;
        } else if (line.rfind("msgstr", 0) == 0) {
            // A plural entry's first form stands for all of them here.
            if (!plural || line.rfind("msgstr[0]", 0) == 0) {
                current.text = quoted(line);
                continued = &current.text;
            } else {
                continued = nullptr;
            }
        } else if (line.rfind("\"", 0) == 0 && continued) {
            *continued += quoted(line);
        }
    }
    finish();
    return entries;
}

std::vector<fs::path> Catalogs()
{
    std::vector<fs::path> found;
    for (const auto& f : fs::directory_iterator(fs::path(VEXA_SOURCE_DIR) / "po"))
        if (f.path().extension() == ".po")
            found.push_back(f.path());
    return found;
}

// The letter a text's mnemonic marks, 0 for none ("&&" is an ampersand, not a mnemonic).
char32_t Mnemonic(const std::string& text)
{
    const wxString t = wxString::FromUTF8(text);
    for (size_t i = 0; i + 1 < t.length(); ++i) {
        if (t[i] != '&')
            continue;
        if (t[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char32_t>(t[i + 1].GetValue());
    }
    return 0;
}

int MnemonicCount(const std::string& text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                ++i;
            else
                ++count;
        }
    return count;
}

// A menu text's accelerator, after the escaped tab: the toolkit reads it in English.
std::string Accelerator(const std::string& text)
{
    const size_t tab = text.find("\\t");
    return tab == std::string::npos ? std::string() : text.substr(tab + 2);
}

std::vector<std::string> Placeholders(const std::string& text)
{
    static const std::regex format("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|z)?[diuxXfFeEgGcsp])");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), format);
         it != std::sregex_iterator(); ++it)
        if (it->str() != "%%")
            found.push_back(it->str());
    return found;
}

}  // namespace

TEST(Translations, TheProgramLooksForCatalogsBesideItAndUnderItsPrefix)
{
    struct Case {
        const char* program;
        std::vector<wxString> folders;
    };
    const Case cases[] = {
        {"/home/dev/vexa/build/vexa-reports",
         {"/home/dev/vexa/build/locale", "/home/dev/vexa/share/locale"}},
        {"/usr/bin/vexa-reports", {"/usr/bin/locale", "/usr/share/locale"}},
        {"/opt/vexa/bin/vexa-reports", {"/opt/vexa/bin/locale", "/opt/vexa/share/locale"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translations::CatalogFolders(c.program), c.folders) << c.program;
}

TEST(Translations, EveryCatalogTranslatesEveryTextOfTheTemplate)
{
    const std::vector<Entry> templ = ReadCatalog(fs::path(VEXA_SOURCE_DIR) / "po" /
                                                 "vexa-reports.pot");
    ASSERT_FALSE(templ.empty());
    const std::vector<fs::path> catalogs = Catalogs();
    ASSERT_FALSE(catalogs.empty()) << "no po/LANG.po";
    for (const fs::path& po : catalogs) {
        std::map<std::pair<std::string, std::string>, Entry> byId;
        for (const Entry& e : ReadCatalog(po))
            byId[{e.context, e.id}] = e;
        for (const Entry& t : templ) {
            const auto found = byId.find({t.context, t.id});
            ASSERT_NE(found, byId.end())
                << po.filename() << " lacks \"" << t.id << "\": run scripts/pot";
            const Entry& e = found->second;
            const std::string where = po.filename().string() + ":" + std::to_string(e.line);
            EXPECT_FALSE(e.text.empty()) << where << " \"" << e.id << "\" is not translated";
            EXPECT_FALSE(e.fuzzy) << where << " \"" << e.id << "\" is fuzzy";
            if (e.text.empty())
                continue;
            // A label with a mnemonic keeps exactly one; one without gets none, which would
            // take a letter another control of its window may have.
            EXPECT_EQ(MnemonicCount(e.text), MnemonicCount(e.id)) << where << " " << e.text;
            if (MnemonicCount(e.id) == 1) {
                const char32_t letter = Mnemonic(e.text);
                // Letters beyond ASCII ("&Über") are letters too, whatever this locale says.
                EXPECT_TRUE(letter > 0x7f ||
                            (letter != 0 && std::isalnum(static_cast<int>(letter))))
                    << where << " the mnemonic of \"" << e.text << "\" marks no letter";
            }
            EXPECT_EQ(Accelerator(e.text), Accelerator(e.id)) << where;
            EXPECT_EQ(Placeholders(e.text), Placeholders(e.id)) << where;
        }
    }
}

TEST(Translations, TheTemplateHoldsTheTextsTheSourcesMark)
{
    int status = -1;
    const std::string out = CommandOutput(
        ShellQuoted(std::string(VEXA_SOURCE_DIR) + "/scripts/pot") + " --check 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
}

// A German user's session: the toolkit takes the locale (its controls show dates and numbers
// the German way), but the numbers the program writes into statements and reads back keep the
// C form, else "0,5" would reach the server as two values. The locale is made for the test in
// a folder of its own (LOCPATH), as no system need have it generated.
TEST(Translations, AGermanLocaleLeavesTheNumbersOfStatementsInTheCForm)
{
    const std::string locales = testing_support::TestDir("locales");
    int status = -1;
    const std::string made = CommandOutput("localedef -i de_DE -f UTF-8 " +
                                               ShellQuoted(locales + "/de_DE.UTF-8") + " 2>&1",
                                           &status);
    ASSERT_EQ(status, 0) << "localedef (Debian package locales) could not make de_DE.UTF-8:\n"
                         << made;
    ::setenv("LOCPATH", locales.c_str(), 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_NUMERIC");
    translations::Install({});
    EXPECT_EQ(wxUILocale::GetCurrent().GetInfo(wxLOCALE_DECIMAL_POINT, wxLOCALE_CAT_NUMBER), ",")
        << "the German locale did not take effect, so this test shows nothing";
    EXPECT_EQ(wxString::Format("%f", 0.5), "0.500000");
    double value = 0;
    EXPECT_TRUE(wxString("2.25").ToDouble(&value));
    EXPECT_EQ(value, 2.25);
    translations::Uninstall();
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    ::unsetenv("LANG");
}
