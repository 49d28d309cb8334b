#pragma once
// The fixture of the Save tests: a folder of the test's own and a table of people.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/outputs_support.h"
#include "tests/support/harness.h"

#include <map>
#include <string>
#include <vector>

namespace engine_test {
using testing_support::DbTest;

class Save : public DbTest {
protected:
    void SetUp() override
    {
        dir = testing_support::TestDir("save");
        tdb.Exec(
            "create table people (id int primary key, name varchar(20), town varchar(20), "
            "age int)");
        tdb.Exec(
            "insert into people values (1,'Ann','Oslo',31),(2,'Bob',NULL,42),"
            "(3,'Cy','Rome',NULL)");
    }
    std::string Text(const std::string& path) { return testing_support::FileBytes(path); }
    // A layout's separators as a user types them into the layout editor.
    std::map<wxString, wxString> Separators(const char* value, const char* record)
    {
        return {{"valueSeparator", db().Quote(value)}, {"recordSeparator", db().Quote(record)}};
    }

    Reports reports{db()};
    krRunner runner{nullptr, &db(), 0};
    std::string dir;
};

inline bool IsJpeg(const std::vector<char>& bytes)
{
    return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

}  // namespace engine_test
