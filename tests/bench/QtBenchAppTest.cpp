#include "bench/support/QtBenchApp.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A benchmark program that showed a window ends with status 0: its application goes before Qt's
// own statics, which the application's input devices still need when they are destroyed.
TEST(QtBenchAppTest, ProgramThatShowedAWindowExitsWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                QtBenchApp app;
                QWidget window;
                window.resize(64, 48);
                window.show();
                QCoreApplication::processEvents();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
