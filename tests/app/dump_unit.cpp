// The debug dump of the application's own classes: "Dump : " and the class name.

#include "app/KAVOApp.h"
#include "app/myConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

TEST(Dump, TheApplicationAndTheSettingsStoreNameThemselves)
{
    const struct {
        const char* expected;
        std::function<void(std::ostream&)> dump;
    } cases[] = {
        {"Dump : KAVOApp\n",
         [](std::ostream& out) {
             // An application object makes itself the toolkit's one: put the test's back.
             wxAppConsole* const running = wxApp::GetInstance();
             {
                 const auto app = std::make_unique<KAVOApp>();
                 app->Dump(out);
             }
             wxApp::SetInstance(running);
         }},
        {"Dump : myConfig\n", [](std::ostream& out) { myConfig().Dump(out); }},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.dump(out);
        EXPECT_EQ(out.str(), c.expected);
    }
}
