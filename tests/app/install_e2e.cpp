// The program installed as a desktop program: `cmake --install` into a folder of the test's
// own, checked with the desktop's own validators, and the Debian package of CPack, unpacked
// with dpkg -x and run from there.

#include "app/batchOptions.h"
#include "app/translations.h"
#include "db/kcDatabase.h"
#include "report/schema.h"
#include "tests/app/appTest.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CommandOutput;
using testing_support::FileBytes;
using testing_support::ShellQuoted;
using testing_support::TestDatabase;

// The build folder: this test program lives in its tests/ folder.
std::string BuildDir()
{
    // readlink() writes no terminating zero, so the string is built from the returned length. A
    // failure (-1) yields an empty path. Two parent_path() steps turn /b/tests/prog into /b.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return fs::path(std::string(self, n > 0 ? n : 0)).parent_path().parent_path().string();
}

// The status starts at -1, so a Result that no command has filled in does not look like a success.
struct Result {
    int status = -1;
    std::string output;  // stdout and stderr
};

Result Shell(const std::string& command)
{
    Result run;
    // The redirection is appended to the text, so in a pipeline or an && list it covers the last
    // command only: for "zcat x | groff" it is groff's messages that are caught.
    run.output = CommandOutput(command + " 2>&1", &run.status);
    return run;
}

bool Have(const std::string& program)
{
    // The name goes into the command unquoted, so it must be a plain word. Only the exit status
    // matters here; the path that "command -v" prints is thrown away.
    return Shell("command -v " + program + " >/dev/null").status == 0;
}

// Every statement of `file` on `db`; the first refused one fails.
::testing::AssertionResult RunSqlFile(kcDatabase& db, const fs::path& file)
{
    wxString text;
    if (!wxFFile(file.string(), "rb").ReadAll(&text, wxConvUTF8))
        return ::testing::AssertionFailure() << "cannot read " << file;
    // Statements run in file order and stop at the first refusal. The message quotes at most 200
    // characters of the statement, so that a long insert does not bury the server's error.
    for (const wxString& statement : SplitStatements(text))
        if (!db.Execute(statement))
            return ::testing::AssertionFailure()
                   << file << ": " << statement.Left(200) << "\n  " << db.GetError();
    return ::testing::AssertionSuccess();
}

// Each size has a folder of its own in the icon theme, such as 16x16/apps; the scalable drawing is
// checked with the plain files.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

TEST(Install, PutsADesktopProgramIntoThePrefixThatTheDesktopsValidatorsAccept)
{
    const fs::path prefix = fs::path(testing_support::TestDir("install")) / "prefix";
    // Files left by an earlier run would hide that one is no longer installed. Removing a folder
    // that does not exist is no error.
    fs::remove_all(prefix);
    const Result install = Shell("cmake --install " + ShellQuoted(BuildDir()) + " --prefix " +
                                 ShellQuoted(prefix.string()));
    ASSERT_EQ(install.status, 0) << install.output;

    // The order counts: entries 1, 2 and 4 (desktop file, metainfo, man page) are picked by index
    // further down, so new files belong at the end.
    const std::vector<std::string> files = {
        "bin/vexa-reports",
        "share/applications/vexa-reports.desktop",
        "share/metainfo/org.example.vexa.reports.metainfo.xml",
        "share/icons/hicolor/scalable/apps/vexa-reports.svg",
        "share/man/man1/vexa-reports.1.gz",
        "share/vexa-reports/schema/report_tables.sql",
        "share/vexa-reports/demo/00-business.sql",
        "share/doc/vexa-reports/examples/systemd/vexa-reports-stored@.service",
        "share/doc/vexa-reports/examples/systemd/vexa-reports-stored@.timer",
        "share/doc/vexa-reports/copyright",
        "share/vexa-reports/demo/30-engine-pictures.sh",
        "share/locale/de/LC_MESSAGES/vexa-reports.mo",
    };
    for (const std::string& f : files)
        EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f << " missing:\n" << install.output;
    for (const char* program :
         {"bin/vexa-reports", "share/vexa-reports/demo/30-engine-pictures.sh"})
        EXPECT_EQ(fs::status(prefix / program).permissions() & fs::perms::owner_exec,
                  fs::perms::owner_exec)
            << program;
    // The installed program finds its catalogs from bin/, whatever the prefix.
    const std::vector<wxString> languages = translations::AvailableLanguages(
        translations::CatalogFolders((prefix / "bin/vexa-reports").string()));
    // The search was given the installed program's path, not the path of this test; "de" is the
    // catalog listed among the files above.
    EXPECT_NE(std::find(languages.begin(), languages.end(), "de"), languages.end());
    for (int size : kIconSizes) {
        const fs::path png = prefix / "share/icons/hicolor" /
                             (std::to_string(size) + "x" + std::to_string(size)) /
                             "apps/vexa-reports.png";
        wxImage icon;
        // An icon that does not load has no size or alpha to look at, so the test stops here.
        ASSERT_TRUE(icon.LoadFile(png.string(), wxBITMAP_TYPE_PNG)) << png;
        EXPECT_EQ(icon.GetSize(), wxSize(size, size)) << png;
        EXPECT_TRUE(icon.HasAlpha()) << png << ": the globe's corners must be transparent";
    }

    const Result desktop = Shell("desktop-file-validate " +
                                 ShellQuoted((prefix / files[1]).string()));
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    // The validator can print warnings and still exit with 0, so the output has to be empty too.
    EXPECT_EQ(desktop.output, "");
    const std::string metainfo = ShellQuoted((prefix / files[2]).string());
    // Either validator will do, and both are kept off the network so that the result does not
    // depend on it. With neither installed the check fails; it is not skipped.
    const Result appstream = Have("appstreamcli")
                                 ? Shell("appstreamcli validate --no-net " + metainfo)
                                 : Shell("appstream-util validate-relax --nonet " + metainfo);
    EXPECT_EQ(appstream.status, 0) << appstream.output;

    // The man page: groff finds nothing to warn about, and it names the installed paths.
    const std::string man = ShellQuoted((prefix / files[4]).string());
    // Every warning but "cannot adjust line", which a long prefix causes in the FILES list.
    const Result groff = Shell("zcat " + man + " | groff -man -ww -Wbreak -z");
    EXPECT_EQ(groff.status, 0) << groff.output;
    EXPECT_EQ(groff.output, "");
    // A fixed width keeps the line breaks, and so the phrases searched for below, independent of
    // the terminal.
    const Result page = Shell("MANWIDTH=100 man -l " + man);
    ASSERT_EQ(page.status, 0) << page.output;
    // The crontab entry is one line that names the installed program by its full path: cron's
    // PATH does not hold ~/.local/bin.
    for (const std::string& part :
         {std::string("--run-stored NAME"), std::string("EXIT STATUS"),
          std::string("ENVIRONMENT"), std::string("XDG_CONFIG_HOME"),
          std::string("Morvel Reports.conf"),
          "0 2 * * * " + (prefix / "bin/vexa-reports").string() +
              " --batch --profile \"Demo database\" --run-stored \"Nightly customer files\" 2>>",
          std::string("--profile=\"Demo database\""), std::string("systemd-escape"),
          std::string("loginctl enable-linger")})
        EXPECT_NE(page.output.find(part), std::string::npos) << part << "\n" << page.output;
    // The path is looked for in the unformatted source, where the formatter cannot have broken it
    // across lines.
    const Result source = Shell("zcat " + man);
    EXPECT_NE(source.output.find((prefix / "share/vexa-reports/schema").string()),
              std::string::npos)
        << source.output;
    for (const char* placeholder : {"@SHARE@", "@DOC@", "@BINDIR@"})
        EXPECT_EQ(source.output.find(placeholder), std::string::npos) << placeholder;

    // The service runs the installed program; systemd reads both units without complaint.
    const fs::path units = prefix / "share/doc/vexa-reports/examples/systemd";
    const std::string service = FileBytes((units / "vexa-reports-stored@.service").string());
    EXPECT_NE(service.find("ExecStart=" + (prefix / "bin/vexa-reports").string() +
                           " --batch --profile \"${PROFILE}\" --run-stored \"%I\""),
              std::string::npos)
        << service;
    // This tool is optional: where it is missing, the units are checked by their text only.
    if (Have("systemd-analyze")) {
        const fs::path check = fs::path(testing_support::TestDir("install")) / "units";
        fs::create_directories(check);
        for (const char* kind : {".service", ".timer"})
            fs::copy_file(units / (std::string("vexa-reports-stored@") + kind),
                          check / (std::string("vexa-reports-stored@Nightly") + kind),
                          fs::copy_options::overwrite_existing);
        const Result verify = Shell(
            "systemd-analyze verify --man=no " +
            ShellQuoted((check / "vexa-reports-stored@Nightly.service").string()) + " " +
            ShellQuoted((check / "vexa-reports-stored@Nightly.timer").string()));
        EXPECT_EQ(verify.status, 0) << verify.output;
    }
}

TEST(Install, DebianPackageDependsOnTheLinkedLibrariesAndRunsFromItsUnpackedFiles)
{
    const fs::path dir = testing_support::TestDir("package");
    // An old package in "out" could be taken for the new one by the loop below, and old files in
    // "root" could stand in for ones the package lacks.
    fs::remove_all(dir / "out");
    fs::remove_all(dir / "root");
    // cpack reads its configuration from the current folder, hence the cd; -B sends the package to
    // the test's own folder.
    const Result pack = Shell("cd " + ShellQuoted(BuildDir()) + " && cpack -G DEB -B " +
                              ShellQuoted((dir / "out").string()));
    ASSERT_EQ(pack.status, 0) << pack.output;
    // Stays empty if cpack reported success without writing a package; the assertion then shows
    // what cpack printed.
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << pack.output;

    const Result depends = Shell("dpkg-deb -f " + ShellQuoted(deb.string()) + " Depends");
    ASSERT_EQ(depends.status, 0) << depends.output;
    // A substring is enough, so version conditions and suffixes do not matter: "libcups2t64 (>=
    // 2.3)" satisfies "libcups2".
    for (const char* library : {"libwxgtk3.2-1", "libwxbase3.2-1", "libmariadb3", "libcairo2",
                                "libcups2", "libstdc++6"})
        EXPECT_NE(depends.output.find(library), std::string::npos) << depends.output;

    const fs::path root = dir / "root";
    // dpkg -x only unpacks the files: it needs no root rights, runs no package scripts and does
    // not check the dependencies.
    const Result unpack = Shell("dpkg -x " + ShellQuoted(deb.string()) + " " +
                                ShellQuoted(root.string()));
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    const fs::path program = root / "usr/bin/vexa-reports";
    ASSERT_TRUE(fs::is_regular_file(program));
    // Nothing of the folders it was built in, so it runs wherever it is put.
    const std::string bytes = FileBytes(program.string());
    // The whole binary is searched, so a run path or a source file name compiled in as text would
    // be found as well.
    EXPECT_EQ(bytes.find(VEXA_SOURCE_DIR), std::string::npos);
    EXPECT_EQ(bytes.find(BuildDir()), std::string::npos);

    // Without either display variable an attempt to open a window would fail, so these runs show
    // that batch mode needs none.
    const std::string run = "env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuoted(program.string());
    const Result help = Shell(run + " --help");
    EXPECT_EQ(help.status, kBatchOk) << help.output;
    // rfind() with position 0 can match only at the start, which makes this a "begins with" test.
    EXPECT_EQ(help.output.rfind("Usage:\n", 0), 0u) << help.output;

    // A database made from the package's own schema and demo files, and one report run
    // without windows by the unpacked program and by the one of the build.
    TestDatabase tdb(false);
    ASSERT_TRUE(RunSqlFile(tdb.db(), root / "usr/share/vexa-reports/schema/report_tables.sql"));
    wxArrayString demo;
    wxDir::GetAllFiles((root / "usr/share/vexa-reports/demo").string(), &demo, "*.sql",
                       wxDIR_FILES);
    // GetAllFiles() returns names in no promised order. The number at the front of each name, as
    // in 00-business.sql, gives the order once they are sorted.
    demo.Sort();
    ASSERT_FALSE(demo.empty());
    for (const wxString& file : demo)
        ASSERT_TRUE(RunSqlFile(tdb.db(), file.ToStdString()));
    // The demo's scripts run from where the package put them, as the demo runs its own.
    wxArrayString scripts;
    wxDir::GetAllFiles((root / "usr/share/vexa-reports/demo").string(), &scripts, "*.sh",
                       wxDIR_FILES);
    ASSERT_FALSE(scripts.empty());
    const std::string serverDir =
        fs::path(testing_support::Server().socket).parent_path().string();
    for (const wxString& script : scripts) {
        // The variables stand before the command, so they hold for this one script. It is started
        // by its path, which works only if the package kept its execute permission.
        const Result added = Shell("VEXA_DEMO_DATABASE=" + tdb.name() +
                                   " VEXA_DB_DIR=" + ShellQuoted(serverDir) + " " +
                                   ShellQuoted(script.ToStdString()));
        ASSERT_EQ(added.status, 0) << script << "\n" << added.output;
    }
    // The SQL files and the scripts together must leave no product without a picture. QueryValue()
    // gives the count as text.
    EXPECT_EQ(tdb.db().QueryValue("select count(*) from products where picture is null"), "0");
    // Debian's machine-readable copyright, where Debian looks for it.
    const std::string copyright = FileBytes(
        (root / "usr/share/doc/vexa-reports/copyright").string());
    const char* format =
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/";
    EXPECT_EQ(copyright.rfind(format, 0), 0u) << copyright;
    // Has to come before the two runs, since both look up their connection by the title "Demo
    // copy".
    testing_support::ResetSettings(
        app_test::ProfilesFile({app_test::TestProfile("Demo copy", tdb.name())}));
    const std::string batch =
        " --batch --profile 'Demo copy' --save 'Balances, 15 per page' "
        "--output ";
    const fs::path packaged = dir / "packaged.txt", built = dir / "built.txt";
    const Result fromPackage = Shell(run + batch + ShellQuoted(packaged.string()));
    ASSERT_EQ(fromPackage.status, kBatchOk) << fromPackage.output;
    // The report goes to the file, so a successful run prints nothing.
    EXPECT_EQ(fromPackage.output, "");
    const Result fromBuild = Shell("env -u DISPLAY " + ShellQuoted(BuildDir() + "/vexa-reports") +
                                   batch + ShellQuoted(built.string()));
    ASSERT_EQ(fromBuild.status, kBatchOk) << fromBuild.output;
    const std::string text = FileBytes(packaged.string());
    // Equal files alone could both be wrong in the same way, so one known line with its tabs and
    // line end is looked for as well.
    EXPECT_EQ(text, FileBytes(built.string()));
    EXPECT_NE(text.find("Sami O'Brien\t (\tDresden\t)  \t2968.44\r\n"), std::string::npos)
        << text;
}
