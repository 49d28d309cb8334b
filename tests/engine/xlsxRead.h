#pragma once
// What a spreadsheet program reads from an XLSX file, as tests/engine/xlsxRead.py prints it
// through openpyxl; the ZIP container is checked by unzip as well, and Gnumeric and LibreOffice
// read the same values (tests/engine/readers.h).

#include "tests/engine/readers.h"
#include "tests/support/command.h"

#include <gtest/gtest.h>

#include <string>

namespace engine_test {

inline std::string ReadWorkbook(const std::string& path)
{
    int status = -1;
    // Debian's python3-openpyxl belongs to the system interpreter.
    const std::string out = testing_support::CommandOutput(
        "/usr/bin/python3 " +
            testing_support::ShellQuoted(std::string(VEXA_SOURCE_DIR) +
                                         "/tests/engine/xlsxRead.py") +
            " " + testing_support::ShellQuoted(path) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    int unzipStatus = -1;
    const std::string tested = testing_support::CommandOutput(
        "unzip -tq " + testing_support::ShellQuoted(path) + " 2>&1", &unzipStatus);
    EXPECT_EQ(unzipStatus, 0) << tested;
    CheckWorkbookReaders(path);
    return out;
}

}  // namespace engine_test
