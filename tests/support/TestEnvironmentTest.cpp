// The environment the test registration gives every test reaches it whole: the sanitizers' options,
// the leak suppressions and the program folder, not only the first variable of the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, EveryVariableOfTheRegistrationReachesTheTest) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        GTEST_SKIP() << "not started by ctest";
    for (const char* name :
         {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "ORVEX_SOURCE_DIR", "ORVEX_PROGRAM_DIR"})
        EXPECT_NE(std::getenv(name), nullptr) << name;
    const char* lsan = std::getenv("LSAN_OPTIONS");
    if (lsan != nullptr) {
        EXPECT_NE(std::string(lsan).find("lsan.supp"), std::string::npos);
    }
}
