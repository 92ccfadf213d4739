#include "platform/keyboard/OnScreenKeyboard.h"

#include "tests/support/ScratchDirTest.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class OnScreenKeyboardTest : public testsupport::ScratchDirTest {
protected:
    // An executable file `name` in the folder `folder` (made when missing).
    std::string Program(const std::string& folder, const std::string& name, const std::string& body = "") {
        fs::create_directories(dir_ / folder);
        const fs::path path = dir_ / folder / name;
        Put(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path.string();
    }
    std::string Folder(const std::string& name) const { return (dir_ / name).string(); }
};

} // namespace

TEST_F(OnScreenKeyboardTest, OnboardFirstThenFlorenceInAbsoluteFoldersOnly) {
    const std::string florence = Program("a", "florence");
    const std::string onboard = Program("b", "onboard");
    Program("c", "onboard");
    fs::create_directories(dir_ / "d" / "onboard"); // a folder of that name is no program
    fs::create_directories(dir_ / "e");
    Put(dir_ / "e" / "onboard", "#!/bin/sh\n"); // nor is a file that cannot run
    Program("rel", "onboard");

    EXPECT_EQ(osk::FindKeyboardProgram(Folder("a") + ":" + Folder("b") + ":" + Folder("c")), onboard);
    EXPECT_EQ(osk::FindKeyboardProgram(Folder("d") + ":" + Folder("e") + ":" + Folder("a")), florence);
    // A relative folder (here the working directory's "rel") and empty entries are never searched.
    EXPECT_EQ(osk::FindKeyboardProgram("rel::" + Folder("a")), florence);
    EXPECT_EQ(osk::FindKeyboardProgram("rel"), "");
    EXPECT_EQ(osk::FindKeyboardProgram(""), "");
    EXPECT_EQ(osk::FindKeyboardProgram(Folder("d")), "");
}

TEST_F(OnScreenKeyboardTest, NothingInstalledStartsNothing) {
    EXPECT_FALSE(osk::StartKeyboard(Folder("nowhere")));
    EXPECT_FALSE(osk::StartKeyboard(""));
}

TEST_F(OnScreenKeyboardTest, TheKeyboardRunsDetachedWithItsPathAndNoArgumentsAndNoOpenFiles) {
    // A file of the program's that an exec would otherwise hand down.
    const int inherited = ::open((dir_ / "held").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(inherited, 0);
    const std::string report = (dir_ / "report").string();
    const std::string body = "fd=closed; [ -e /proc/$$/fd/" + std::to_string(inherited) +
                             " ] && fd=open\n"
                             "echo \"$0|$#|$PPID|$fd|$(cut -d' ' -f6 /proc/$$/stat)\" > '" +
                             report + ".part'\nmv '" + report + ".part' '" + report + "'\n";
    const std::string onboard = Program("bin", "onboard", body);

    ASSERT_TRUE(osk::StartKeyboard(Folder("bin") + ":/usr/bin:/bin"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(report); }, std::chrono::seconds(10)));
    ::close(inherited);

    std::string line = Get(report);
    ASSERT_FALSE(line.empty());
    line.pop_back();
    const auto field = [&line](int n) {
        std::size_t from = 0;
        for (int i = 0; i < n; ++i)
            from = line.find('|', from) + 1;
        return line.substr(from, line.find('|', from) - from);
    };
    EXPECT_EQ(field(0), onboard);
    EXPECT_EQ(field(1), "0");
    EXPECT_NE(field(2), std::to_string(::getpid())); // not a child of the program
    EXPECT_EQ(field(3), "closed");
    EXPECT_NE(field(4), std::to_string(::getsid(0))); // in a session of its own
    // The one child the program made has been waited for: no zombie is left behind.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}
