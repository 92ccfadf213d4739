// The edit history in the private elements of group 0021.
#include "DicomFixture.h"
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "imagestore/PrivateDictionary.h"

#include <dcmtk/dcmdata/dcdicent.h>
#include <dcmtk/dcmdata/dcdict.h>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <map>
#include <tuple>

using ::testing::HasSubstr;

namespace {

// Builds the tag of one history element from its element number alone, so the tests can name
// elements through helpers such as SaveTimeElement(k) and ActionDescElement(k).
DcmTagKey Key(std::uint16_t element) {
    return DcmTagKey(kHistoryGroup, element);
}

// Each test starts from one picture that SetUp converts into a DICOM file at path. The test that
// checks a file without history expects that file to carry none.
class DealInfo : public StoreScratchDir {
protected:
    void SetUp() override {
        StoreScratchDir::SetUp();
        const CDib picture = MakePicture(7, 5, 24);
        // If the conversion fails, this fatal assertion stops SetUp, and gtest then skips the test
        // body.
        ASSERT_EQ(converter.convertCdib2Dcm(&picture, path, 1, 1, 1, 0, "aa", "bb", "cc"), 0);
    }

    // Every element outside group 0021, as text, and the pixel bytes.
    static std::vector<std::string> OtherElements(const std::string& file) {
        // A file that cannot be loaded gives an empty list.
        // FirstSaveAddsTheHistoryAndKeepsEverythingElse asserts its first list is not empty, so a
        // failed load cannot make two empty lists compare equal.
        auto dicom = LoadDicom(file);
        std::vector<std::string> elements;
        if (!dicom)
            return elements;
        DcmDataset* ds = dicom->getDataset();
        // Only top-level elements are walked. Each entry starts with its tag text, so equal values
        // under different tags still compare as different.
        for (unsigned long i = 0; i < ds->card(); ++i) {
            DcmElement* e = ds->getElement(i);
            if (e->getGTag() == kHistoryGroup)
                continue;
            std::string text = DcmTag(e->getTag()).toString().c_str();
            // Pixel data is compared as its raw bytes rather than through ElementText.
            if (e->getTag() == DCM_PixelData) {
                const Uint8* bytes = nullptr;
                unsigned long n = 0;
                ds->findAndGetUint8Array(DCM_PixelData, bytes, &n);
                text += std::string(reinterpret_cast<const char*>(bytes), n);
            } else {
                text += ElementText(ds, e->getTag());
            }
            elements.push_back(text);
        }
        return elements;
    }

    // Appends one save record for each inner list and one action for each element of that list,
    // with no bounds check. Callers must stay within the table's sizes. Example: History({{a}, {},
    // {b, c}}) gives saveNum 3 with actionNum 1, 0 and 2.
    static PicActions History(std::initializer_list<std::vector<PicAction>> saves) {
        PicActions history{};
        for (const auto& actions : saves) {
            PicSaveRecord& save = history.saves[history.saveNum++];
            for (const PicAction& a : actions)
                save.actions[save.actionNum++] = a;
        }
        return history;
    }

    CDcmConverter converter;
    // The listings below expect this path to be Images/1/1/1.dcm under the scratch folder.
    const std::string path = GetImageFilePath(1, 1, 1);
};

TEST_F(DealInfo, PrivateDictionaryHoldsTheEntriesOnce) {
    ASSERT_TRUE(PrepareDataDictionary());
    const int entries = dcmDataDict.rdlock().numberOfNormalTagEntries();
    dcmDataDict.rdunlock();
    ASSERT_TRUE(PrepareDataDictionary()); // a second call adds nothing

    // The history elements with their VR and name, each expected exactly once.
    std::map<std::uint16_t, std::pair<DcmEVR, std::string>> expected = {
        {kModifyInfoElement, {EVR_LO, "ModifyInfo"}}, {kSaveNumElement, {EVR_UL, "SaveNum"}}};
    // With kHistoryTriplets at 15, 2 + 3 × 15 gives 47 keys. Asserting that size also proves that
    // no triplet element collides with another element or with the two fixed ones.
    for (int k = 0; k < kHistoryTriplets; ++k) {
        expected[SaveTimeElement(k)] = {EVR_DA, "SaveTime"};
        expected[ActionNumElement(k)] = {EVR_UL, "ActionNum"};
        expected[ActionDescElement(k)] = {EVR_US, "ActionDesc"};
    }
    ASSERT_EQ(expected.size(), 47u);

    // Every exact entry of group 0021 without a private creator, counted over the whole dictionary.
    DcmDataDictionary& dict = dcmDataDict.wrlock();
    const int entriesAfterSecondCall = dict.numberOfNormalTagEntries();
    std::map<std::uint16_t, int> seen;
    std::vector<std::string> wrong;
    for (auto it = dict.normalBegin(); it != dict.normalEnd(); ++it) {
        const DcmDictEntry* e = *it;
        // Only entries of the history group with no private creator count, so entries that other
        // private creators register in the same group are ignored.
        if (e->getGroup() != kHistoryGroup || e->getPrivateCreator() != nullptr)
            continue;
        ++seen[e->getElement()];
        const auto want = expected.find(e->getElement());
        // An entry is wrong if its element is not expected, or if its VR, its name or its maximum
        // multiplicity of 1 differs.
        if (want == expected.end() || e->getEVR() != want->second.first ||
            want->second.second != e->getTagName() || e->getVMMax() != 1)
            wrong.push_back(e->getTagName());
    }
    dcmDataDict.wrunlock();

    EXPECT_EQ(entriesAfterSecondCall, entries);
    // gtest evaluates the streamed message only when the expectation fails, so wrong.front() never
    // reads an empty vector.
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    EXPECT_EQ(seen.size(), expected.size());
    for (const auto& [element, count] : seen)
        EXPECT_EQ(count, 1) << "element " << std::hex << element;
    for (const auto& entry : expected)
        EXPECT_EQ(seen.count(entry.first), 1u) << "missing element " << std::hex << entry.first;
    EXPECT_EQ(kPrivateDictionaryEntries, 47);
}

TEST_F(DealInfo, FirstSaveAddsTheHistoryAndKeepsEverythingElse) {
    const std::vector<std::string> before = OtherElements(path);
    ASSERT_FALSE(before.empty());
    PicActions history = History({{{PA_BRIGHTNESS, 276}, {PA_COLOR, EncodeColorValue(10, -20, 0)}}});
    history.saveNum = 0; // the current save, which Save completes
    ASSERT_EQ(converter.SaveDcmFile(path, &history), 0);
    EXPECT_EQ(history.saveNum, 1u);

    auto file = LoadDicom(path);
    ASSERT_TRUE(file);
    DcmDataset* ds = file->getDataset();
    EXPECT_EQ(ElementText(ds, Key(kModifyInfoElement)), "Orvex corporation change Info");
    EXPECT_EQ(ElementText(ds, Key(kSaveNumElement)), "1");
    EXPECT_EQ(ElementText(ds, Key(SaveTimeElement(0))), "");
    EXPECT_EQ(ElementText(ds, Key(ActionNumElement(0))), "2");
    // Type low, type high, value low, value high for each action.
    const std::int32_t colour = EncodeColorValue(10, -20, 0);
    // 266 + 236 × 512 + 256 × 262144 = 67229962, which is 0x0401D90A. The value is therefore
    // written as a low word of 55562 and a high word of 1025.
    EXPECT_EQ(colour, 266 + 236 * 512 + 256 * 262144);
    EXPECT_EQ(ElementText(ds, Key(ActionDescElement(0))), "30\\0\\276\\0\\32\\0\\" +
                                                              std::to_string(colour & 0xFFFF) + "\\" +
                                                              std::to_string(colour >> 16));
    // A non-zero high word ensures the test really exercises the split of a value across two
    // 16-bit words.
    EXPECT_NE(colour >> 16, 0);
    EXPECT_EQ(ElementText(ds, Key(SaveTimeElement(1))), "<absent>");
    // Every element outside the history group, pixel bytes included, must survive the save
    // unchanged.
    EXPECT_EQ(OtherElements(path), before);
    // No temporary is left, neither in the working folder nor beside the file.
    EXPECT_EQ(Listing("."),
              (std::vector<std::string>{"Images", "Images/1", "Images/1/1", "Images/1/1/1.dcm"}));

    PicActions back{};
    // Reading the history back must return the same types and the full 32-bit colour value that
    // were written.
    ASSERT_EQ(converter.readDealInfo(path, &back), 0);
    EXPECT_EQ(back.saveNum, 1u);
    EXPECT_EQ(back.saves[0].actionNum, 2u);
    EXPECT_EQ(back.saves[0].actions[0].type, PA_BRIGHTNESS);
    EXPECT_EQ(back.saves[0].actions[0].value, 276);
    EXPECT_EQ(back.saves[0].actions[1].type, PA_COLOR);
    EXPECT_EQ(back.saves[0].actions[1].value, colour);
}

TEST_F(DealInfo, RewriteWithFewerSavesRemovesTheOldOnesAndEmptySavesReadBack) {
    PicActions three = History({{{PA_ROTATE90, 0}}, {}, {{PA_NEGATIVE, 0}, {PA_FLIPHORZ, 0}}});
    // Three saves are written first, so the two-save rewrite must delete triplet 2.
    ASSERT_EQ(converter.insertDealInfo(path, &three), 0);
    PicActions two = History({{{PA_ROTATE180, 0}}, {}});
    ASSERT_EQ(converter.insertDealInfo(path, &two), 0);

    auto file = LoadDicom(path);
    ASSERT_TRUE(file);
    DcmDataset* ds = file->getDataset();
    EXPECT_EQ(ElementText(ds, Key(kSaveNumElement)), "2");
    // An empty save is stored as an ActionNum of 0 beside an ActionDesc that exists with length 0.
    EXPECT_EQ(ElementText(ds, Key(ActionNumElement(1))), "0");
    DcmElement* empty = nullptr;
    ASSERT_TRUE(ds->findAndGetElement(Key(ActionDescElement(1)), empty).good());
    EXPECT_EQ(empty->getLength(), 0u);
    for (int i = 2; i < kHistoryTriplets; ++i) {
        EXPECT_FALSE(ds->tagExists(Key(SaveTimeElement(i))));
        EXPECT_FALSE(ds->tagExists(Key(ActionNumElement(i))));
        EXPECT_FALSE(ds->tagExists(Key(ActionDescElement(i))));
    }

    PicActions back{};
    CapturedOutput output;
    // An empty save must read back without printing a line.
    ASSERT_EQ(converter.readDealInfo(path, &back), 0);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(back.saveNum, 2u);
    EXPECT_EQ(back.saves[0].actionNum, 1u);
    EXPECT_EQ(back.saves[0].actions[0].type, PA_ROTATE180);
    EXPECT_EQ(back.saves[1].actionNum, 0u);
    // The unused action slot of the empty save reads back as PA_NONE.
    EXPECT_EQ(back.saves[1].actions[0].type, PA_NONE);
}

TEST_F(DealInfo, FileWithoutHistoryIsLeftByteIdentical) {
    const std::string before = Get(path);
    PicActions history{};
    CapturedOutput output;
    // A file without history returns 1 and prints an INFO line. Reading the picture still
    // succeeds, and the file must stay byte-identical, with no temporary left in the working
    // folder or beside the file.
    EXPECT_EQ(converter.readDealInfo(path, &history), 1);
    EXPECT_EQ(history.saveNum, 0u);
    EXPECT_EQ(output.out, "INFO/readDealInfo:There is no deal info in the file\r\n");
    CDib picture;
    EXPECT_EQ(converter.ReadDcmFile(&picture, path, &history), 0);
    EXPECT_EQ(Get(path), before);
    EXPECT_FALSE(std::filesystem::exists("DealInfo_t.dcm"));
    EXPECT_EQ(Listing("Images/1/1"), std::vector<std::string>{"1.dcm"});
}

// A file written elsewhere with more history than the table holds.
TEST_F(DealInfo, OversizedHistoryIsClamped) {
    // The dictionary is prepared first so that the hand-written history elements are inserted with
    // the VRs the reader expects.
    ASSERT_TRUE(PrepareDataDictionary());
    auto file = LoadDicom(path);
    ASSERT_TRUE(file);
    DcmDataset* ds = file->getDataset();
    ASSERT_TRUE(ds->putAndInsertString(Key(kModifyInfoElement), kModifyInfoText).good());
    // This count is far beyond the table and must clamp to kMaxSaves.
    ASSERT_TRUE(ds->putAndInsertUint32(Key(kSaveNumElement), 4000000000u).good());
    // Each of the 70 actions is the four words PA_FLIPHORZ, 0, k, 0. The last action kept holds
    // value 49, which matches kMaxActions of 50.
    std::vector<Uint16> values(4 * 70);
    for (int k = 0; k < 70; ++k) {
        values[4 * k] = Uint16(PA_FLIPHORZ);
        values[4 * k + 2] = Uint16(k);
    }
    for (int i = 0; i < kHistoryTriplets; ++i) {
        // The 40-character save time reads back as its first 31 characters.
        ASSERT_TRUE(ds->putAndInsertString(Key(SaveTimeElement(i)), std::string(40, '7').c_str()).good());
        ASSERT_TRUE(ds->putAndInsertUint32(Key(ActionNumElement(i)), 70).good());
        ASSERT_TRUE(
            ds->putAndInsertUint16Array(Key(ActionDescElement(i)), values.data(), values.size()).good());
    }
    ASSERT_TRUE(SaveDicom(*file, path));
    file.reset();

    PicActions history{};
    ASSERT_EQ(converter.readDealInfo(path, &history), 0);
    EXPECT_EQ(history.saveNum, kMaxSaves);
    // Since the count clamped to kMaxSaves, every record in the table is filled.
    for (const PicSaveRecord& save : history.saves) {
        EXPECT_EQ(save.actionNum, kMaxActions);
        EXPECT_EQ(std::string(save.saveTime), std::string(31, '7'));
        EXPECT_EQ(save.actions[kMaxActions - 1].value, 49);
    }

    // The rewrite removes every triplet the dictionary knows, whatever count the file gave.
    PicActions one = History({{{PA_ROTATE90, 0}}});
    ASSERT_EQ(converter.insertDealInfo(path, &one), 0);
    file = LoadDicom(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(ElementText(file->getDataset(), Key(kSaveNumElement)), "1");
    // The last triplet the dictionary knows is removed, even though the file claimed a count of
    // 4000000000.
    EXPECT_FALSE(file->getDataset()->tagExists(Key(ActionDescElement(kHistoryTriplets - 1))));
    EXPECT_FALSE(file->getDataset()->tagExists(Key(ActionNumElement(1))));
}

TEST_F(DealInfo, MismatchedActionCountPrintsItsLineAndKeepsTheValues) {
    ASSERT_TRUE(PrepareDataDictionary());
    auto file = LoadDicom(path);
    ASSERT_TRUE(file);
    DcmDataset* ds = file->getDataset();
    ASSERT_TRUE(ds->putAndInsertString(Key(kModifyInfoElement), kModifyInfoText).good());
    ASSERT_TRUE(ds->putAndInsertUint32(Key(kSaveNumElement), 2).good());
    // The file claims 3 actions in each save. Save 0 holds 8 words, which is two actions, and save
    // 1 holds 4 words, which is one action.
    const Uint16 values[8] = {PA_ROTATE90, 0, 0, 0, PA_BRIGHTNESS, 0, 300, 0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ds->putAndInsertString(Key(SaveTimeElement(i)), "").good());
        ASSERT_TRUE(ds->putAndInsertUint32(Key(ActionNumElement(i)), 3).good());
        ASSERT_TRUE(ds->putAndInsertUint16Array(Key(ActionDescElement(i)), values, i == 0 ? 8 : 4).good());
    }
    ASSERT_TRUE(SaveDicom(*file, path));

    PicActions history{};
    CapturedOutput output;
    // Each mismatch prints its own line, yet the read still returns 0. It keeps the stated count
    // and the actions present, and leaves the missing ones as PA_NONE.
    ASSERT_EQ(converter.readDealInfo(path, &history), 0);
    EXPECT_EQ(output.out, "readDealInfo:read DCM_ActionNum&DCM_ActionDesc(0) failed\r\n"
                          "readDealInfo:read DCM_ActionNum&DCM_ActionDesc(1) failed\r\n");
    EXPECT_EQ(history.saves[0].actionNum, 3u);
    EXPECT_EQ(history.saves[0].actions[1].type, PA_BRIGHTNESS);
    EXPECT_EQ(history.saves[0].actions[1].value, 300);
    EXPECT_EQ(history.saves[0].actions[2].type, PA_NONE);
    EXPECT_EQ(history.saves[1].actions[1].type, PA_NONE);
}

TEST_F(DealInfo, FailedRewriteKeepsTheOldFileAndTheSaveCount) {
    // History({}) leaves saveNum at 0, so the one action placed in saves[0] becomes the first save
    // when SaveDcmFile completes it.
    PicActions first = History({});
    first.saves[0].actions[0] = {PA_ROTATE90, 0};
    first.saves[0].actionNum = 1;
    ASSERT_EQ(converter.SaveDcmFile(path, &first), 0);
    const std::string before = Get(path);

    struct Failure {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> restore;
    };
    // Three ways to make the rewrite fail: the file is read-only, a folder occupies the
    // temporary's name in the working folder, or the file is not DICOM. Each restore undoes its
    // own arrangement.
    const std::vector<Failure> failures = {
        {"file marked read-only", [&] { ::chmod(path.c_str(), 0444); }, [&] { ::chmod(path.c_str(), 0644); }},
        {"stale temporary cannot be replaced", [] { std::filesystem::create_directory("DealInfo_t.dcm"); },
         [] { std::filesystem::remove("DealInfo_t.dcm"); }},
        {"not a DICOM file", [&] { Put(path, "garbage"); }, [&] { Put(path, before); }},
    };
    // The loop holds only EXPECT checks, so each restore still runs after a failure and the next
    // case starts from the saved file.
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        f.arrange();
        // The garbage case changes the file, so each case compares against what it arranged, not
        // against before.
        const std::string arranged = Get(path);
        PicActions history = first;
        history.saves[1].actions[0] = {PA_NEGATIVE, 0};
        history.saves[1].actionNum = 1;
        const PicActions expected = history;
        CapturedOutput output;
        // A failed rewrite returns 1. It leaves saveNum at 1 and every byte of the history struct
        // as it was, and it leaves no temporary beside the file.
        EXPECT_EQ(converter.SaveDcmFile(path, &history), 1);
        EXPECT_THAT(output.out, HasSubstr("ERROR/SaveDcmFile: the insertDealInfo failed\r\n"));
        EXPECT_EQ(history.saveNum, 1u);
        EXPECT_EQ(std::memcmp(&history, &expected, sizeof history), 0);
        EXPECT_EQ(Get(path), arranged);
        EXPECT_EQ(Listing("Images/1/1"), std::vector<std::string>{"1.dcm"});
        f.restore();
    }
}

TEST_F(DealInfo, MissingInputsPrintTheirLines) {
    CapturedOutput output;
    PicActions history{};
    // A null history and a missing file each return 1. The null history given to insertDealInfo
    // prints no line, since four calls produce only three lines.
    EXPECT_EQ(converter.readDealInfo(path, nullptr), 1);
    EXPECT_EQ(converter.readDealInfo("nowhere.dcm", &history), 1);
    EXPECT_EQ(converter.insertDealInfo("nowhere.dcm", &history), 1);
    EXPECT_EQ(converter.insertDealInfo(path, nullptr), 1);
    EXPECT_EQ(output.out, "ERROR/readDealInfo:the inputed pstPicSave is null\r\n"
                          "readDealInfo:load dcm file:s%\r\n"
                          "insertDealInfo:load dcm file:s%\r\n");
    // A failed load must not create the missing file.
    EXPECT_FALSE(std::filesystem::exists("nowhere.dcm"));
}

} // namespace
