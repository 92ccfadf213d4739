/*
 * Checks how patient, study and image ids map to file paths: plain decimal ids under ./Images for
 * local files and ./ImageSrv for server files. It also checks that the folders the writer makes
 * lead to the picture's file.
 */
#include "imagestore/ImagePath.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ImagePath, IdsAreDecimalWithoutLeadingZeros) {
    struct Case {
        std::uint32_t patient, study, image;
        const char* local;
        const char* server;
    };
    // The cases span 0 to 4294967295, the full uint32 range.
    const Case cases[] = {
        {12, 34, 567, "./Images/12/34/567.dcm", "./ImageSrv/12/34/567.dcm"},
        {7, 1, 12, "./Images/7/1/12.dcm", "./ImageSrv/7/1/12.dcm"},
        {0, 0, 0, "./Images/0/0/0.dcm", "./ImageSrv/0/0/0.dcm"},
        {4294967295u, 10, 100, "./Images/4294967295/10/100.dcm", "./ImageSrv/4294967295/10/100.dcm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetImageFilePath(c.patient, c.study, c.image), c.local);
        EXPECT_EQ(GetServerImageFilePath(c.patient, c.study, c.image), c.server);
    }
}

// The folders the writer makes are those that the picture's path goes through.
TEST(ImagePath, FoldersAreThoseOfThePicturePath) {
    // The three folders run from the root to the study. The last one, plus the image's file name,
    // must equal the picture's path.
    const std::array<std::string, 3> folders = GetImageFolders(12, 34);
    EXPECT_EQ(folders, (std::array<std::string, 3>{"./Images", "./Images/12", "./Images/12/34"}));
    EXPECT_EQ(folders[2] + "/567.dcm", GetImageFilePath(12, 34, 567));
}

} // namespace
