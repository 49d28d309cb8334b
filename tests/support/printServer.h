#pragma once
// The private print server of the test script (scripts/servers.d/cups.sh) as the printing
// tests see it: a queue whose jobs land as PDF files in one folder.

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include <cstdlib>

// Skips the calling test when the test script could not start the print server and said why
// (it needs root for its mount namespace; as root a server that fails to start stays a failure).
#define VEXA_REQUIRE_PRINT_SERVER()                                             \
    do {                                                                        \
        if (const char* why = std::getenv("VEXA_TEST_PRINT_SKIP"); why && *why) \
            GTEST_SKIP() << why;                                                \
    } while (0)

namespace testing_support {

struct PrintServer {
    wxString pdfDir;   // where the queue writes every job
    wxString printer;  // the queue's name

    // The server's folder and queue, the folder emptied of earlier jobs; an assertion failure
    // when the test script did not start the server.
    static ::testing::AssertionResult Find(PrintServer* server)
    {
        const char* dir = std::getenv("VEXA_TEST_PDF_DIR");
        const char* printer = std::getenv("VEXA_TEST_PRINTER");
        if (!dir || !*dir || !printer || !*printer)
            return ::testing::AssertionFailure()
                   << "the private print server is not running (scripts/servers.d/cups.sh)";
        server->pdfDir = dir;
        server->printer = printer;
        wxArrayString old;
        wxDir::GetAllFiles(server->pdfDir, &old, "*.pdf");
        for (const wxString& f : old)
            wxRemoveFile(f);
        return ::testing::AssertionSuccess();
    }
};

}  // namespace testing_support
