#pragma once
// Running a command-line tool and reading back the files a program wrote. Plain functions
// without the test framework, so that the benchmarks can use them too.

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// `arg` as one word for the shell, whatever it holds.
inline std::string ShellQuoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What `command` writes to its standard output; its exit status (-1 when it did not exit
// normally or could not start) goes to `status` when given.
inline std::string CommandOutput(const std::string& command, int* status = nullptr)
{
    std::string out;
    int result = -1;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buf;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
            out.append(buf.data(), n);
        const int code = ::pclose(p);
        result = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    if (status)
        *status = result;
    return out;
}

// The program under test: vexa-reports in the build folder, beside the test programs' folder.
inline std::string ProgramPath()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? n : 0);
    return path.substr(0, path.rfind('/')) + "/../vexa-reports";
}

// Every byte of the file (empty when it cannot be read).
inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the file whole; false when it could not.
inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

}  // namespace testing_support
