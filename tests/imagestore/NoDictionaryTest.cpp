// Without the toolkit's data dictionary nothing is read or written. Runs in its own process with
// DCMDICTPATH pointing nowhere, since the dictionary is loaded once per process.
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace {

class NoDictionary : public StoreScratchDir {
protected:
    static void SetUpTestSuite() {
        // Also when the binary is run by hand: the dictionary is loaded at its first use.
        ::setenv("DCMDICTPATH", "/nonexistent/orvex/dicom.dic", 1);
    }
};

const char* kWarning = "Warning: no data dictionary loaded, check environment variable: DCMDICTPATH\n";

TEST_F(NoDictionary, WritingFailsAndLeavesNoFile) {
    CDcmConverter converter;
    const CDib picture = MakePicture(4, 3, 8);
    CapturedOutput output;
    EXPECT_EQ(converter.convertCdib2Dcm(&picture, GetImageFilePath(1, 1, 1), 1, 1, 1, 0, "aa", "bb", "cc"),
              1);
    EXPECT_EQ(output.err, kWarning);
    EXPECT_FALSE(std::filesystem::exists(GetImageFilePath(1, 1, 1)));
    EXPECT_FALSE(std::filesystem::exists("Cdib_t.bmp"));
}

TEST_F(NoDictionary, ReadingAndHistoryFailAndLeaveTheFileAlone) {
    Put("some.dcm", "whatever is in the file");
    CDcmConverter converter;
    CDib picture;
    PicActions history{};
    CapturedOutput output;
    EXPECT_EQ(converter.ReadDcmFile(&picture, "some.dcm", nullptr), 1);
    EXPECT_EQ(converter.ReadDcmFile(&picture, "some.dcm", &history), 1);
    EXPECT_EQ(output.out, "ERROR/ReadDcmFile: the ConvertDcm2Cdib failed\r\n"
                          "ERROR/ReadDcmFile: the ConvertDcm2Cdib failed\r\n");
    EXPECT_TRUE(picture.IsEmpty());

    history.saves[0].actions[0] = {PA_ROTATE90, 0};
    history.saves[0].actionNum = 1;
    output.Clear();
    EXPECT_EQ(converter.SaveDcmFile("some.dcm", &history), 1);
    EXPECT_EQ(history.saveNum, 0u);
    EXPECT_EQ(converter.readDealInfo("some.dcm", &history), 1);
    EXPECT_EQ(output.err, std::string(kWarning) + kWarning);
    EXPECT_EQ(Get("some.dcm"), "whatever is in the file");
    EXPECT_EQ(Listing("."), std::vector<std::string>{"some.dcm"});
}

} // namespace
