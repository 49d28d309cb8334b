#pragma once
// The programs users open our files with, reading back what a test wrote (through
// tests/engine/readers.py): Gnumeric and LibreOffice for workbooks, Python's csv module in
// strict mode and LibreOffice for CSV. LibreOffice takes seconds to start, so the files it
// reads are copied aside as the test reads them and read by one soffice per kind when the
// test program ends; what it reads differently fails the program there.

#include "tests/support/command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace engine_test {

inline std::string ReadersScript()
{
    return testing_support::ShellQuoted(std::string(VEXA_SOURCE_DIR) +
                                        "/tests/engine/readers.py");
}

// readers.py's output; `status` gets its exit status.
inline std::string RunReaders(const std::string& arguments, int* status)
{
    // Debian's python3-openpyxl belongs to the system interpreter.
    return testing_support::CommandOutput("/usr/bin/python3 " + ReadersScript() + " " +
                                              arguments + " 2>&1",
                                          status);
}

class LaterReaders : public ::testing::Environment {
public:
    // Copies the file as it is now, to be read by LibreOffice as `kind` ("libreoffice", or
    // "csv-libreoffice SEPARATOR").
    static void Add(const std::string& path, const std::string& kind)
    {
        Files& files = Pending();
        // Not TMPDIR, which a test may give the program under test and look into.
        const std::string folder = std::string(P_tmpdir) + "/vexa-readers-" +
                                   std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        files.folder = folder;
        const std::string copy = folder + "/" + std::to_string(files.count) +
                                 (kind == "libreoffice" ? ".xlsx" : ".csv");
        ++files.count;
        std::error_code error;
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing,
                                   error);
        EXPECT_FALSE(error) << path << ": " << error.message();
        files.byKind[kind].push_back(copy);
        files.original[copy] = path;
    }

    void TearDown() override
    {
        Files& files = Pending();
        for (const auto& [kind, paths] : files.byKind) {
            std::string arguments = kind;
            std::string names;
            for (const std::string& path : paths) {
                arguments += " " + testing_support::ShellQuoted(path);
                names += " " + path + " (" + files.original[path] + ")";
            }
            int status = -1;
            const std::string out = RunReaders(arguments, &status);
            EXPECT_EQ(status, 0) << kind << " of" << names << ":\n" << out;
            if (status == 0)
                for (const std::string& path : paths)
                    std::filesystem::remove(path);
        }
        files.byKind.clear();
        std::error_code error;
        if (!files.folder.empty() && std::filesystem::is_empty(files.folder, error))
            std::filesystem::remove(files.folder, error);
    }

private:
    struct Files {
        std::map<std::string, std::vector<std::string>> byKind;
        std::map<std::string, std::string> original;
        std::string folder;
        unsigned count = 0;
    };
    static Files& Pending()
    {
        static Files files;
        return files;
    }
};

inline const bool kLaterReadersRegistered =
    (::testing::AddGlobalTestEnvironment(new LaterReaders), true);

// Gnumeric now and LibreOffice when the program ends read the workbook with the values
// openpyxl reads.
inline void CheckWorkbookReaders(const std::string& path)
{
    int status = -1;
    const std::string out = RunReaders("gnumeric " + testing_support::ShellQuoted(path), &status);
    EXPECT_EQ(status, 0) << out;
    LaterReaders::Add(path, "libreoffice");
}

// The rows Python's csv module reads in strict mode, one repr() of a list per line; LibreOffice
// reads the same when the program ends.
inline std::string ReadCsv(const std::string& path, char separator = ',')
{
    const std::string sep = testing_support::ShellQuoted(std::string(1, separator));
    int status = -1;
    const std::string rows = RunReaders("csv " + sep + " " + testing_support::ShellQuoted(path),
                                        &status);
    EXPECT_EQ(status, 0) << rows;
    LaterReaders::Add(path, "csv-libreoffice " + sep);
    return rows;
}

}  // namespace engine_test
