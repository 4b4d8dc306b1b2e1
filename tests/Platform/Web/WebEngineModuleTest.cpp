// Where the web module is looked for: beside the program, then its install
// prefix's private library folder; never outside the prefix.
#include "Platform/Web/WebEngineModule.h"

#include <gtest/gtest.h>

TEST(WebEngineModuleTest, PlacesAreBesideTheProgramThenItsPrefixsLibraryFolder)
{
    struct Case {
        const char* exeDir;
        QStringList places;
    } cases[] = {
        {"/opt/korvane/bin", {"/opt/korvane/bin/libkorvane_web.so", "/opt/korvane/lib/korvane/libkorvane_web.so"}},
        {"/home/me/build/bin/", {"/home/me/build/bin/libkorvane_web.so", "/home/me/build/lib/korvane/libkorvane_web.so"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebEngineModule::searchPath(c.exeDir), c.places) << c.exeDir;
}
