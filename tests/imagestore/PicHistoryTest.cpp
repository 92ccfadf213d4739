// Recording, undoing, redoing and saving edits: one table of scenarios, each a list of steps with
// the code, counts, state and picture expected after it.
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>

using ::testing::HasSubstr;

namespace {

// Each step runs one of these on the converter: Do records and applies an action, Undo and Redo
// move through the history, Save writes it to the file, and SaveFails runs the same save against a
// file made read-only.
enum class Op { Do, Undo, Redo, Save, SaveFails };

// Actions by letter, so a step names the actions applied to the stored pixels as a word.
const std::map<char, PicAction> kActions = {
    {'r', {PA_ROTATE90, 0}},
    {'h', {PA_FLIPHORZ, 0}},
    {'v', {PA_FLIPVERT, 0}},
    {'n', {PA_NEGATIVE, 0}},
    {'b', {PA_BRIGHTNESS, 256 + 20}},
    {'c', {PA_COLOR, EncodeColorValue(10, -20, 0)}},
    {'x', {static_cast<PicActionType>(20), 0}}, // a type nothing applies
};

// One row of a scenario. The fields are positional, so a Do row reads as {op, letter, code,
// saveNum, actionNum, judge, applied}. Other ops pass 0 as the letter. An unset state is not
// checked, and an empty line means the output is not compared.
struct Step {
    Op op;
    char action; // Do only
    int code;
    std::uint32_t saveNum;
    std::uint32_t actionNum;                           // GetCurrentActionNum
    int judge;                                         // JudgeNextRedo
    // The test rebuilds the expected picture by applying these letters, in order, to the stored
    // pixels. An action that nothing applies, such as 'x', is left out of the word even though it
    // is recorded.
    std::string applied;                               // letters applied to the stored pixels, in order
    std::optional<std::uint32_t> state = std::nullopt; // of the current save
    std::string line = {};                             // a line the step prints
};

// A named list of steps that run in order against one file and one history. Each step starts from
// the state the previous one left.
struct Scenario {
    std::string name;
    std::vector<Step> steps;
};

// gtest calls this when it prints a parameter, so failure messages show the scenario's name
// instead of its bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

// Joins n copies of s; if n is zero or negative the result is empty. The limit scenarios use it to
// build words such as fifty 'h' letters.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> all;
    // With no history, undo and redo both return 1 and change nothing, and JudgeNextRedo gives 1.
    all.push_back({"EmptyHistory", {{Op::Undo, 0, 1, 0, 0, 1, ""}, {Op::Redo, 0, 1, 0, 0, 1, ""}}});
    all.push_back({"ThreeActionsUndoTwiceRedoOnce",
                   {{Op::Do, 'r', 0, 0, 1, 0, "r"},
                    {Op::Do, 'h', 0, 0, 2, 0, "rh"},
                    {Op::Do, 'v', 0, 0, 3, 0, "rhv"},
                    {Op::Undo, 0, 0, 0, 2, 0, "rh", PSS_PARTLY_UNDONE},
                    {Op::Undo, 0, 0, 0, 1, 0, "r", PSS_PARTLY_UNDONE},
                    {Op::Redo, 0, 0, 0, 2, 0, "rh", PSS_NORMAL}}});
    // Undoing past a save takes away that save's whole picture at once: "rn" goes to "" in one
    // step, and the state becomes PSS_UNDONE. Redo brings the save back before its actions. Once
    // nothing is left, a third redo returns 1.
    all.push_back({"UndoReopensASaveAndRedoCompletesItAgain",
                   {{Op::Do, 'r', 0, 0, 1, 0, "r"},
                    {Op::Do, 'n', 0, 0, 2, 0, "rn"},
                    {Op::Save, 0, 0, 1, 0, 1, "rn", PSS_NORMAL},
                    {Op::Do, 'h', 0, 1, 1, 0, "rnh"},
                    {Op::Undo, 0, 0, 1, 0, 0, "rn", PSS_PARTLY_UNDONE},
                    {Op::Undo, 0, 0, 0, 0, 0, "", PSS_UNDONE},
                    {Op::Redo, 0, 0, 1, 0, 0, "rn"},
                    {Op::Redo, 0, 0, 1, 1, 0, "rnh", PSS_NORMAL},
                    {Op::Redo, 0, 1, 1, 1, 0, "rnh"}}});
    // Recording 'v' after undoing 'h' puts 'v' in that slot, so the following redo has nothing to
    // give back and returns 1.
    all.push_back({"RecordingAfterUndoDropsTheRedo",
                   {{Op::Do, 'r', 0, 0, 1, 0, "r"},
                    {Op::Do, 'h', 0, 0, 2, 0, "rh"},
                    {Op::Undo, 0, 0, 0, 1, 0, "r"},
                    {Op::Do, 'v', 0, 0, 2, 0, "rv"},
                    {Op::Redo, 0, 1, 0, 2, 0, "rv"}}});
    // The unknown type still counts as a recorded action (actionNum becomes 3) and returns 0. It
    // only prints a warning and leaves the pixels as they were.
    all.push_back({"ToneActionsAndUnknownType",
                   {{Op::Do, 'b', 0, 0, 1, 0, "b"},
                    {Op::Do, 'c', 0, 0, 2, 0, "bc"},
                    {Op::Do, 'x', 0, 0, 3, 0, "bc", std::nullopt,
                     "WARNING/ImplementOneAction:the action is not supported now\r\n"},
                    {Op::Save, 0, 0, 1, 0, 1, "bc"}}});
    // Saving after two undos keeps only "r". The undone 'h' and 'v' are gone, so redo returns 1
    // straight after the save.
    all.push_back({"RedoAfterSaveKeepsUndone",
                   {{Op::Do, 'r', 0, 0, 1, 0, "r"},
                    {Op::Do, 'h', 0, 0, 2, 0, "rh"},
                    {Op::Do, 'v', 0, 0, 3, 0, "rhv"},
                    {Op::Undo, 0, 0, 0, 2, 0, "rh"},
                    {Op::Undo, 0, 0, 0, 1, 0, "r"},
                    {Op::Save, 0, 0, 1, 0, 1, "r"},
                    {Op::Redo, 0, 1, 1, 0, 1, "r"},
                    {Op::Undo, 0, 0, 0, 0, 0, "", PSS_UNDONE},
                    {Op::Redo, 0, 0, 1, 0, 1, "r"},
                    {Op::Redo, 0, 1, 1, 0, 1, "r"}}});
    // Both saves are undone and then a new save is made at saveNum 0, so saves that were undone
    // are dropped. The new save holds no actions, and the second undo past it returns 1.
    all.push_back({"SaveAfterUndoingSavesDropsThem",
                   {{Op::Do, 'r', 0, 0, 1, 0, "r"},
                    {Op::Save, 0, 0, 1, 0, 1, "r"},
                    {Op::Do, 'h', 0, 1, 1, 0, "rh"},
                    {Op::Save, 0, 0, 2, 0, 1, "rh"},
                    {Op::Undo, 0, 0, 1, 0, 0, "r", PSS_UNDONE},
                    {Op::Undo, 0, 0, 0, 0, 0, "", PSS_UNDONE},
                    {Op::Save, 0, 0, 1, 0, 1, ""},
                    {Op::Redo, 0, 1, 1, 0, 1, ""},
                    {Op::Undo, 0, 0, 0, 0, 1, ""},
                    {Op::Undo, 0, 1, 0, 0, 1, ""}}});
    // The failed write returns 1 and leaves saveNum at 0, with the one action still open. Undo,
    // redo and a later save all work as usual.
    all.push_back({"FailedSaveRestoresSaveCount",
                   {{Op::Do, 'r', 0, 0, 1, 0, "r"},
                    {Op::SaveFails, 0, 1, 0, 1, 0, "r", std::nullopt,
                     "ERROR/SaveDcmFile: the insertDealInfo failed\r\n"},
                    {Op::Undo, 0, 0, 0, 0, 0, ""},
                    {Op::Redo, 0, 0, 0, 1, 0, "r"},
                    {Op::Save, 0, 0, 1, 0, 1, "r"}}});

    // Fifty actions fill one save. The fifty-first returns 3, prints the line and leaves both the
    // count and the pixels as they were. A save then opens room for more.
    Scenario actions{"ActionLimit", {}};
    for (int i = 1; i <= 50; ++i)
        actions.steps.push_back({Op::Do, 'h', 0, 0, std::uint32_t(i), 0, Repeat("h", i)});
    actions.steps.back().judge = 1; // a full save with nothing after it
    actions.steps.push_back(
        {Op::Do, 'r', 3, 0, 50, 1, Repeat("h", 50), std::nullopt,
         "ERROR/addAction:The action exceed the limited,pls save now and do next operation "
         "firstly\r\n"});
    actions.steps.push_back({Op::Save, 0, 0, 1, 0, 1, Repeat("h", 50)});
    actions.steps.push_back({Op::Do, 'r', 0, 1, 1, 0, Repeat("h", 50) + "r"});
    all.push_back(actions);

    // Ten saves of one 'r' each fill the history. An eleventh save returns 2, and so does a new
    // action. Undo reopens save 9, and redo returns to 10.
    Scenario saves{"SaveLimitAndTheMissingCurrentSave", {}};
    for (std::uint32_t i = 1; i <= 10; ++i) {
        saves.steps.push_back({Op::Do, 'r', 0, i - 1, 1, 0, Repeat("r", int(i))});
        saves.steps.push_back({Op::Save, 0, 0, i, 0, 1, Repeat("r", int(i))});
    }
    const std::string ten = Repeat("r", 10);
    saves.steps.push_back(
        {Op::Save, 0, 2, 10, 0, 1, ten, std::nullopt,
         "INFO/doSave:the Save is Exceed max save Num(10)\r\nERROR/SaveDcmFile:call doPicSave "
         "Failed\r\n"});
    saves.steps.push_back(
        {Op::Do, 'h', 2, 10, 0, 1, ten, std::nullopt,
         "ERROR/addAction:The save exceed the limited,pls delete the old save firstly\r\n"});
    saves.steps.push_back({Op::Redo, 0, 1, 10, 0, 1, ten});
    saves.steps.push_back({Op::Undo, 0, 0, 9, 0, 0, Repeat("r", 9), PSS_UNDONE});
    saves.steps.push_back({Op::Redo, 0, 0, 10, 0, 1, ten});
    all.push_back(saves);
    return all;
}

// Each scenario gets its own scratch directory, so the file written in its setup does not mix with
// other runs.
class PicHistoryScenario : public StoreScratchDir, public ::testing::WithParamInterface<Scenario> {};

TEST_P(PicHistoryScenario, StepsGiveTheirCodesCountsAndPictures) {
    const std::string path = GetImageFilePath(1, 1, 1);
    CDcmConverter converter;
    {
        // The file starts as a 5 by 3, 24-bit picture written for ids 1, 1, 1. Reading it back
        // gives the stored pixels and an empty history that every step then works on.
        const CDib original = MakePicture(5, 3, 24);
        ASSERT_EQ(converter.convertCdib2Dcm(&original, path, 1, 1, 1, 0, "aa", "bb", "cc"), 0);
    }
    CDib stored;
    PicActions history{};
    ASSERT_EQ(converter.ReadDcmFile(&stored, path, &history), 0);
    CDib working = Copy(stored);

    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++index));
        CapturedOutput output;
        // Starts at -1 so that a step whose op sets no code cannot match a 0 or 1 in the table by
        // chance.
        int code = -1;
        switch (step.op) {
        case Op::Do:
            code = converter.doPicAction(&working, &history, &kActions.at(step.action));
            break;
        case Op::Undo:
            working = Copy(stored); // the caller starts an undo from the stored pixels
            code = converter.undoPicAction(&working, &history);
            break;
        case Op::Redo:
            code = converter.redoPicAction(&working, &history);
            break;
        case Op::Save:
            code = converter.SaveDcmFile(path, &history);
            break;
        case Op::SaveFails:
            ::chmod(path.c_str(), 0444);
            code = converter.SaveDcmFile(path, &history);
            ::chmod(path.c_str(), 0644);
            break;
        }
        EXPECT_EQ(code, step.code);
        EXPECT_EQ(converter.GetCurrentSaveNum(&history), step.saveNum);
        EXPECT_EQ(converter.GetCurrentActionNum(&history), step.actionNum);
        EXPECT_EQ(converter.JudgeNextRedo(&history), step.judge);
        // The state is only checked while saveNum is below kMaxSaves. After the tenth save in the
        // save-limit scenario saveNum reaches it, and the test does not index saves there.
        if (step.state && history.saveNum < kMaxSaves) {
            EXPECT_EQ(history.saves[history.saveNum].state, *step.state);
        }
        if (!step.line.empty()) {
            EXPECT_EQ(output.out, step.line);
        }

        CDib expected = Copy(stored);
        for (char a : step.applied)
            converter.ImplementOneAction(&expected, &kActions.at(a));
        ASSERT_TRUE(SamePicture(expected, working)) << "applied " << step.applied;

        // What the file holds is what a fresh read replays.
        if (step.op == Op::Save && step.code == 0) {
            CDib shown;
            ASSERT_EQ(converter.ReadDcmFile(&shown, path, nullptr), 0);
            EXPECT_TRUE(SamePicture(working, shown));
        }
    }
}

// Each instance is named after its scenario, so the names must be made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, PicHistoryScenario, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(PicHistory, ColourValuePacksThreeBiasedFields) {
    const std::int32_t v = EncodeColorValue(10, -20, 0);
    // Each field is biased by 256 and given nine bits: red 10 becomes 266, green -20 becomes 236
    // times 512, and blue 0 becomes 256 times 262144.
    EXPECT_EQ(v, 266 + 236 * 512 + 256 * 262144);
    EXPECT_EQ(ColorValueRed(v), 10);
    EXPECT_EQ(ColorValueGreen(v), -20);
    EXPECT_EQ(ColorValueBlue(v), 0);
    // -255 is the smallest field, and it still decodes after the bias is removed.
    EXPECT_EQ(ColorValueBlue(EncodeColorValue(-255, 255, -255)), -255);

    CDcmConverter converter;
    CDib viaAction = MakePicture(4, 4, 24);
    CDib direct = Copy(viaAction);
    const PicAction colour{PA_COLOR, v};
    ASSERT_EQ(converter.ImplementOneAction(&viaAction, &colour), 0);
    // The 0 in front of the three deltas is what the colour action must match.
    direct.AdjustColor(0, 10, -20, 0);
    EXPECT_TRUE(SamePicture(direct, viaAction));
}

// Values read from a file can be anything; a tone value near the 32-bit minimum once overflowed
// when its bias was taken off.
TEST(PicHistory, ToneValueAtTheInt32MinimumIsClampedWithoutOverflow) {
    CDcmConverter converter;
    for (const PicActionType type : {PA_BRIGHTNESS, PA_CONTRAST}) {
        SCOPED_TRACE(type);
        CDib viaAction = MakePicture(4, 4, 8);
        CDib direct = Copy(viaAction);
        // The int32 minimum must come out as -100, the lowest level that AdjustBrightness and
        // AdjustContrast receive here.
        const PicAction action{type, std::numeric_limits<std::int32_t>::min()};
        ASSERT_EQ(converter.ImplementOneAction(&viaAction, &action), 0);
        if (type == PA_BRIGHTNESS)
            direct.AdjustBrightness(-100);
        else
            direct.AdjustContrast(-100);
        EXPECT_TRUE(SamePicture(direct, viaAction));
    }
}

TEST(PicHistory, EmptyPictureIsLeftAloneWithItsHistory) {
    CDcmConverter converter;
    CDib empty;
    PicActions history{};
    history.saves[0].actions[0] = {PA_ROTATE90, 0};
    history.saves[0].actionNum = 1;
    // Copied before the calls so that memcmp can show that no byte of the history changed.
    const PicActions before = history;
    const PicAction rotate{PA_ROTATE90, 0};
    CapturedOutput output;
    // Each call on an empty picture returns 1, including the record, undo, redo and both replays.
    EXPECT_EQ(converter.doPicAction(&empty, &history, &rotate), 1);
    EXPECT_EQ(converter.undoPicAction(&empty, &history), 1);
    EXPECT_EQ(converter.redoPicAction(&empty, &history), 1);
    EXPECT_EQ(converter.ImplementAction(&empty, &history), 1);
    EXPECT_EQ(converter.ImplementOneAction(&empty, &rotate), 1);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(std::memcmp(&before, &history, sizeof history), 0);
}

TEST(PicHistory, MissingInputsReturnOneWithTheirLines) {
    CDcmConverter converter;
    CDib picture = MakePicture(2, 2, 8);
    PicActions history{};
    const PicAction rotate{PA_ROTATE90, 0};
    // Its type is value-initialised, and addAction rejects it just as it rejects a null history.
    const PicAction none{};
    struct Case {
        std::function<int()> call;
        int code;
        const char* line;
    };
    const Case cases[] = {
        {[&] { return converter.doPicAction(nullptr, &history, &rotate); }, 1,
         "ERROR/doPicAction:the inputed picDib  is NULL\r\n"},
        {[&] { return converter.doPicAction(&picture, nullptr, &rotate); }, 1,
         "ERROR/addAction:input is NULL or 0\r\n"},
        {[&] { return converter.doPicAction(&picture, &history, &none); }, 1,
         "ERROR/addAction:input is NULL or 0\r\n"},
        {[&] { return converter.undoPicAction(nullptr, &history); }, 1,
         "ERROR/undoPicAction:the inputed picDib  is NULL\r\n"},
        {[&] { return converter.undoPicAction(&picture, nullptr); }, 1, "ERROR/UndoAction:input is NULL\r\n"},
        {[&] { return converter.redoPicAction(nullptr, &history); }, 1,
         "ERROR/redoPicAction:the inputed picDib  is NULL\r\n"},
        {[&] { return converter.redoPicAction(&picture, nullptr); }, 1, "ERROR/RedoAction:input is NULL\r\n"},
        {[&] { return converter.ImplementAction(nullptr, &history); }, 1,
         "ERROR/ImplementAction:the input picDib is NULL\r\n"},
        {[&] { return converter.ImplementAction(&picture, nullptr); }, 0,
         "INFO/ImplementAction:the inputed pstPicaction is no action\r\n"},
        {[&] { return converter.ImplementOneAction(&picture, nullptr); }, 1,
         "ERROR/ImplementOneAction:the inputed myPicDib or pstActionInfo is NULL\r\n"},
        {[&] { return converter.doSave(nullptr); }, 1, "ERROR/undoSave:input is NULL\r\n"},
        {[&] { return converter.SaveDcmFile("", &history); }, 1,
         "ERROR/SaveDcmFile: the inputed strInDcmFile or pstSave is NULL\r\n"},
        {[&] { return converter.SaveDcmFile("a.dcm", nullptr); }, 1,
         "ERROR/SaveDcmFile: the inputed strInDcmFile or pstSave is NULL\r\n"},
        {[&] { return int(converter.GetCurrentSaveNum(nullptr)); }, 1,
         "ERROR/GetCurrentSaveNum:the inputed pstActions is NULL\r\n"},
        {[&] { return int(converter.GetCurrentActionNum(nullptr)); }, 1,
         "ERROR/GetCurrentSaveNum:the inputed pstActions is NULL\r\n"},
        {[&] { return converter.JudgeNextRedo(nullptr); }, 1, "ERROR/JudgeNextRedo:the input is NULL\r\n"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++i);
        CapturedOutput output;
        EXPECT_EQ(c.call(), c.code);
        EXPECT_EQ(output.out, c.line);
    }
    // None of the failing calls recorded anything in the history they were given.
    EXPECT_EQ(history.saveNum, 0u);
    EXPECT_EQ(history.saves[0].actionNum, 0u);
}

} // namespace
