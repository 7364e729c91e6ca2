#include <gtest/gtest.h>

#include "browser.hpp"

TEST(OpenBrowser, WindowsCommandLinePassesAnEmptyTitle) {
    EXPECT_EQ(windowsCommandLine("http://127.0.0.1:4321/"), "cmd /c start \"\" http://127.0.0.1:4321/");
}
