// Picture files on disk: a failed save keeps the old file, and no loader waits on a named pipe.

#include "DibTestSupport.h"

#include "platform/dib/ImageLoaders.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/NamedPipe.h"

#include <functional>

using namespace dibtest;

namespace {

using PictureFiles = ScratchDir;

// Runs `save` under a file size limit that stands in for a full disk.
bool SaveOnAFullDisk(const std::function<bool()>& save) {
    // 2000 bytes is far below the 12288 pixel bytes of a 64 x 64 24-bit picture, so either save
    // must run out of room.
    testsupport::FileSizeLimit fullDisk(2000);
    // When the limit cannot be set this returns true, so the callers' EXPECT_FALSE fails rather
    // than passing without a full disk.
    if (!fullDisk.Ok())
        return true;
    return save();
}

TEST_F(PictureFiles, SaveOnAFullDiskKeepsTheEarlierFile) {
    const CDib picture =
        MakePicture(24, 64, 64, [](int x, int y) { return static_cast<std::uint32_t>(x * 977 + y * 13131); });
    Put("picture.bmp", "the user's earlier picture");
    Put("picture.jpg", "the user's earlier photo");
    EXPECT_FALSE(SaveOnAFullDisk([&] { return picture.Save("picture.bmp"); }));
    CJpeg saver;
    EXPECT_FALSE(SaveOnAFullDisk([&] { return saver.Save("picture.jpg", &picture, 1, 100); }));
    EXPECT_EQ(Get("picture.bmp"), "the user's earlier picture");
    EXPECT_EQ(Get("picture.jpg"), "the user's earlier photo");
    // Exactly the two earlier files remain in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()),
              2)
        << "no temporary file stays behind";
    // With room the files are replaced.
    ASSERT_TRUE(picture.Save("picture.bmp"));
    ASSERT_TRUE(saver.Save("picture.jpg", &picture, 1, 100));
    // The bitmap read back must hold the same pixel block as the saved picture.
    CDib back;
    ASSERT_TRUE(back.Load("picture.bmp"));
    EXPECT_TRUE(SameBlock(picture, back));
    CJpeg jpeg;
    EXPECT_TRUE(jpeg.Load("picture.jpg"));
}

TEST_F(PictureFiles, NoLoaderWaitsOnANamedPipe) {
    const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> loaders = {
        {"bmp",
         [](const std::string& p) {
             CDib d;
             return d.Load(p);
         }},
        {"jpg",
         [](const std::string& p) {
             CJpeg l;
             return l.Load(p);
         }},
        {"tif",
         [](const std::string& p) {
             CTif l;
             return l.Load(p);
         }},
        {"gif",
         [](const std::string& p) {
             CGif l;
             return l.Load(p);
         }},
        {"pcx",
         [](const std::string& p) {
             CPcx l;
             return l.Load(p);
         }},
        {"tga",
         [](const std::string& p) {
             CTga l;
             return l.Load(p);
         }},
    };
    for (const auto& [ext, load] : loaders) {
        SCOPED_TRACE(ext);
        const std::string pipe = std::string("pipe.") + ext;
        ASSERT_TRUE(testsupport::MakeNamedPipe(pipe));
        bool loaded = true;
        // A loader that blocks on the pipe fails ReturnsWithin; one that returns must report
        // failure.
        EXPECT_TRUE(testsupport::ReturnsWithin([&] { loaded = load(pipe); }, pipe));
        EXPECT_FALSE(loaded);
    }
    std::string why;
    CDib dib;
    // The second argument receives the reason for the failure.
    EXPECT_FALSE(dib.Load("pipe.bmp", &why));
    EXPECT_EQ(why, "a named pipe, not a file");
}

} // namespace
