// Recording, undoing, redoing, replaying and saving a picture's edit history.
#include "imagestore/DcmConverter.h"

#include "imagestore/MedianRun.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/Dib.h"

#include <algorithm>
#include <utility>

namespace {

// Writes one line, ended with CR LF, to the store's output stream; every message in this file goes
// through it.
void Line(const std::string& text) {
    StorePrint(StoreStream::Out, text + "\r\n");
}

// Counts held in memory stay within the table even when a caller filled them wrongly.
void Bound(PicActions& history) {
    history.saveNum = std::min(history.saveNum, kMaxSaves);
    for (PicSaveRecord& save : history.saves)
        save.actionNum = std::min(save.actionNum, kMaxActions);
}

// The current save; none when every record is a completed save. A missing current save is
// treated as one with no actions.
PicSaveRecord* CurrentSave(PicActions& history) {
    return history.saveNum < kMaxSaves ? &history.saves[history.saveNum] : nullptr;
}

bool Usable(const CDib* picDib) {
    return picDib != nullptr && !picDib->IsEmpty();
}

} // namespace

// Appends the action at the current save's cursor and moves the cursor on. Returns 0 on success, 1
// for a null or PA_NONE input, 2 when all ten saves are completed and 3 when the current save
// already holds 50 actions; on failure only Bound has touched the history.
int CDcmConverter::addAction(PicActions* pstPicSave, const PicAction* action) {
    if (pstPicSave == nullptr || action == nullptr || action->type == PA_NONE) {
        Line("ERROR/addAction:input is NULL or 0");
        return 1;
    }
    Bound(*pstPicSave);
    PicSaveRecord* save = CurrentSave(*pstPicSave);
    if (save == nullptr) {
        Line("ERROR/addAction:The save exceed the limited,pls delete the old save firstly");
        return 2;
    }
    // A reference, so the increment below moves the save's own cursor.
    std::uint32_t& c = save->actionNum;
    if (c == kMaxActions) {
        Line("ERROR/addAction:The action exceed the limited,pls save now and do next operation firstly");
        return 3;
    }
    save->actions[c] = *action;
    ++c;
    // Whatever could have been redone in this save and in the next one is discarded.
    if (c < kMaxActions) {
        // The PA_NONE slot after the cursor ends the save's list, so RedoAction finds nothing to
        // redo here; at 50 actions there is no slot to clear and the next save is left as it is.
        save->actions[c] = PicAction{};
        if (pstPicSave->saveNum + 1 < kMaxSaves)
            pstPicSave->saves[pstPicSave->saveNum + 1].actions[0] = PicAction{};
    }
    return 0;
}

// Steps back one action in the current save, or, at its start, reopens the last completed save as
// PSS_UNDONE with cursor 0. For example, saveNum 2 with cursor 0 becomes saveNum 1 with
// saves[1].actionNum 0. The actions stay in their slots so that RedoAction can bring them back.
int CDcmConverter::UndoAction(PicActions* pstPicSave) {
    if (pstPicSave == nullptr) {
        Line("ERROR/UndoAction:input is NULL");
        return 1;
    }
    Bound(*pstPicSave);
    PicSaveRecord* save = CurrentSave(*pstPicSave);
    // With saveNum at 10 there is no current save; a cursor of 0 makes the undo reopen save 9.
    const std::uint32_t c = save != nullptr ? save->actionNum : 0;
    if (pstPicSave->saveNum == 0 && c == 0)
        return 1; // nothing to undo
    if (c > 0) {
        save->actionNum = c - 1;
        save->state = PSS_PARTLY_UNDONE;
        return 0;
    }
    // Reopen the last completed save with all of its actions undone.
    --pstPicSave->saveNum;
    PicSaveRecord& reopened = pstPicSave->saves[pstPicSave->saveNum];
    reopened.actionNum = 0;
    reopened.state = PSS_UNDONE;
    return 0;
}

// Returns 0 and sets kind to 1 when a whole undone save is completed again, or to 2 when one
// action is reapplied. Returns 1 when there is nothing to redo; kind is then left as it was.
int CDcmConverter::RedoAction(PicActions* pstPicSave, int* kind) {
    if (pstPicSave == nullptr) {
        Line("ERROR/RedoAction:input is NULL");
        return 1;
    }
    Bound(*pstPicSave);
    PicSaveRecord* save = CurrentSave(*pstPicSave);
    if (save == nullptr)
        return 1;
    const std::uint32_t c = save->actionNum;
    // Only a save that UndoAction reopened whole, and whose first slot still holds an action, is
    // redone whole.
    if (save->state == PSS_UNDONE && c == 0 && save->actions[0].type != PA_NONE) {
        // The cursor goes back to the count of actions before the first PA_NONE, at most 50.
        std::uint32_t n = 0;
        while (n < kMaxActions && save->actions[n].type != PA_NONE)
            ++n;
        save->actionNum = n;
        save->state = PSS_NORMAL;
        ++pstPicSave->saveNum;
        if (kind != nullptr)
            *kind = 1;
        return 0;
    }
    if (c < kMaxActions && save->actions[c].type != PA_NONE) {
        save->actionNum = c + 1;
        save->state = PSS_NORMAL;
        if (kind != nullptr)
            *kind = 2;
        return 0;
    }
    return 1; // nothing to redo
}

// Completes the current save and opens the next one cleared. Once saveNum reaches 10, no record is
// cleared, CurrentSave gives none from then on, and further calls return 2.
int CDcmConverter::doSave(PicActions* pstPicSave) {
    if (pstPicSave == nullptr) {
        Line("ERROR/undoSave:input is NULL");
        return 1;
    }
    Bound(*pstPicSave);
    PicSaveRecord* save = CurrentSave(*pstPicSave);
    if (save == nullptr) {
        Line("INFO/doSave:the Save is Exceed max save Num(" + std::to_string(kMaxSaves) + ")");
        return 2;
    }
    // The save keeps exactly its applied actions, and the new current save starts empty: what was
    // undone before the save can never be redone after it.
    std::fill(save->actions + save->actionNum, save->actions + kMaxActions, PicAction{});
    save->state = PSS_NORMAL;
    ++pstPicSave->saveNum;
    if (pstPicSave->saveNum < kMaxSaves)
        pstPicSave->saves[pstPicSave->saveNum] = PicSaveRecord{};
    return 0;
}

int CDcmConverter::doPicSave(PicActions* pstPicSave) {
    return doSave(pstPicSave);
}

int CDcmConverter::SaveDcmFile(const std::string& strInDcmFile, PicActions* pstSave) {
    if (strInDcmFile.empty() || pstSave == nullptr) {
        Line("ERROR/SaveDcmFile: the inputed strInDcmFile or pstSave is NULL");
        return 1;
    }
    const PicActions before = *pstSave;
    // The save is completed in memory first, so the history given to insertDealInfo already counts
    // it.
    const int saved = doPicSave(pstSave);
    if (saved != 0) {
        Line("ERROR/SaveDcmFile:call doPicSave Failed");
        return saved;
    }
    if (insertDealInfo(strInDcmFile, pstSave) != 0) {
        *pstSave = before; // the file holds the old history, and so does the memory
        Line("ERROR/SaveDcmFile: the insertDealInfo failed");
        return 1;
    }
    return 0;
}

// Returns 0 when a redo may be possible and 1 otherwise, without changing the history. Below 50
// actions, it reports 1 only for a save whose cursor is 0 and whose first slot is empty; at 50
// actions, it looks at the next record instead.
int CDcmConverter::JudgeNextRedo(const PicActions* pstPicSave) {
    if (pstPicSave == nullptr) {
        Line("ERROR/JudgeNextRedo:the input is NULL");
        return 1;
    }
    const std::uint32_t s = pstPicSave->saveNum;
    if (s >= kMaxSaves)
        return 1;
    const PicSaveRecord& save = pstPicSave->saves[s];
    const std::uint32_t c = std::min(save.actionNum, kMaxActions);
    if (c < kMaxActions)
        return (c == 0 && save.actions[0].type == PA_NONE) ? 1 : 0;
    if (s + 1 < kMaxSaves) {
        const PicSaveRecord& next = pstPicSave->saves[s + 1];
        if (next.actions[0].type != PA_NONE || next.actionNum != 0)
            return 0;
    }
    return 1;
}

// The current save's index, 0 to 10; a null history gives 1.
std::uint32_t CDcmConverter::GetCurrentSaveNum(const PicActions* pstActions) {
    if (pstActions == nullptr) {
        Line("ERROR/GetCurrentSaveNum:the inputed pstActions is NULL");
        return 1;
    }
    return std::min(pstActions->saveNum, kMaxSaves);
}

// The current save's cursor, or 0 when all saves are completed; a null history gives 1.
std::uint32_t CDcmConverter::GetCurrentActionNum(const PicActions* pstActions) {
    if (pstActions == nullptr) {
        Line("ERROR/GetCurrentSaveNum:the inputed pstActions is NULL");
        return 1;
    }
    if (pstActions->saveNum >= kMaxSaves)
        return 0;
    return std::min(pstActions->saves[pstActions->saveNum].actionNum, kMaxActions);
}

// Applies one action to the pixels in place. It returns 1 only for an empty picture or a null
// action; an unknown type is only warned of and still returns 0.
int CDcmConverter::ImplementOneAction(CDib* picDib, const PicAction* action) {
    if (!Usable(picDib) || action == nullptr) {
        Line("ERROR/ImplementOneAction:the inputed myPicDib or pstActionInfo is NULL");
        return 1;
    }
    // Values that came from a file are held to the ranges the picture operations take.
    // (In 64 bits: a value near the 32-bit minimum must not overflow when the bias is taken off.)
    auto level = [&] {
        // For example, a stored 356 gives 100, and a stored 0 gives -256, which is held at -100.
        return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{action->value} - 256, -100, 100));
    };
    // Decoded fields lie in -256..255, so in practice only -256 is moved, to -255.
    auto channel = [](int v) { return std::clamp(v, -255, 255); };
    switch (action->type) {
    case PA_ROTATE90:
        picDib->Rotate90();
        break;
    case PA_ROTATE180:
        picDib->Rotate180();
        break;
    case PA_ROTATE270:
        picDib->Rotate270();
        break;
    case PA_FLIPHORZ:
        picDib->FlipHorz();
        break;
    case PA_FLIPVERT:
        picDib->FlipVert();
        break;
    case PA_BRIGHTNESS:
        picDib->AdjustBrightness(level());
        break;
    case PA_CONTRAST:
        picDib->AdjustContrast(level());
        break;
    // For example, EncodeColorValue(10, 0, -5) decodes back to 10, 0 and -5.
    case PA_COLOR:
        picDib->AdjustColor(0, channel(ColorValueRed(action->value)), channel(ColorValueGreen(action->value)),
                            channel(ColorValueBlue(action->value)));
        break;
    case PA_GRAYSCALE:
        picDib->ChangeToGrayscale(0, 0.30, 0.59, 0.11);
        break;
    case PA_GAMMA:
        picDib->CorrectGamma(1.6);
        break;
    case PA_NEGATIVE:
        picDib->Negative();
        break;
    case PA_LOWPASS:
        picDib->LowPass(3, 1);
        break;
    case PA_HIGHPASS:
        picDib->HighPass(3, 1);
        break;
    case PA_EDGE:
        picDib->DifferenceEdegeDetect();
        break;
    case PA_MEDIAN:
        picDib->MedianFilter();
        break;
    case PA_EMBOSS:
        picDib->Embossment(100);
        break;
    default:
        Line("WARNING/ImplementOneAction:the action is not supported now");
        break;
    }
    return 0;
}

// Replays, in order, every applied action from save 0 up to and including the current save onto
// the pixels that picDib already holds; nothing here reloads them. A null history applies nothing
// and returns 0.
int CDcmConverter::ImplementAction(CDib* picDib, const PicActions* pstPicaction) {
    if (!Usable(picDib)) {
        Line("ERROR/ImplementAction:the input picDib is NULL");
        return 1;
    }
    if (pstPicaction == nullptr) {
        Line("INFO/ImplementAction:the inputed pstPicaction is no action");
        return 0;
    }
    // A saveNum of 10 still stops at the last record, because of the i < kMaxSaves bound. Each
    // save contributes only the actions before its cursor.
    const std::uint32_t s = std::min(pstPicaction->saveNum, kMaxSaves);
    // Median filters in a row, within a save or across saves, are replayed as one run.
    std::uint32_t medians = 0;
    for (std::uint32_t i = 0; i <= s && i < kMaxSaves; ++i) {
        const PicSaveRecord& save = pstPicaction->saves[i];
        const std::uint32_t n = std::min(save.actionNum, kMaxActions);
        for (std::uint32_t k = 0; k < n; ++k) {
            if (save.actions[k].type == PA_MEDIAN) {
                ++medians;
                continue;
            }
            // Hands over the pending run and sets it to zero; a count of 0 returns at once. For
            // example, MEDIAN, MEDIAN, ROTATE90 gives one run of two filters followed by the
            // rotation.
            ApplyMedianFilters(*picDib, std::exchange(medians, 0));
            ImplementOneAction(picDib, &save.actions[k]);
        }
    }
    // A run of filters at the end of the history is applied here.
    ApplyMedianFilters(*picDib, medians);
    return 0;
}

int CDcmConverter::doPicAction(CDib* picDib, PicActions* pstPicSave, const PicAction* action) {
    // An empty picture is left alone, and so is its history.
    if (!Usable(picDib)) {
        Line("ERROR/doPicAction:the inputed picDib  is NULL");
        return 1;
    }
    // When recording fails, the picture is left unchanged.
    const int added = addAction(pstPicSave, action);
    if (added != 0)
        return added;
    return ImplementOneAction(picDib, action);
}

// An action cannot be taken back on the pixels, so after the cursor moves back the whole remaining
// history is replayed onto picDib.
int CDcmConverter::undoPicAction(CDib* picDib, PicActions* pstPicSave) {
    if (!Usable(picDib)) {
        Line("ERROR/undoPicAction:the inputed picDib  is NULL");
        return 1;
    }
    if (UndoAction(pstPicSave) != 0)
        return 1;
    return ImplementAction(picDib, pstPicSave);
}

int CDcmConverter::redoPicAction(CDib* picDib, PicActions* pstPicSave) {
    if (!Usable(picDib)) {
        Line("ERROR/redoPicAction:the inputed picDib  is NULL");
        return 1;
    }
    int kind = 0;
    if (RedoAction(pstPicSave, &kind) != 0)
        return 1;
    int result = 0;
    if (kind == 1) {
        // RedoAction has already moved saveNum past the redone save, so that save is at saveNum -
        // 1. Each of its actions is applied, and the result of the last one is returned.
        const PicSaveRecord& save = pstPicSave->saves[pstPicSave->saveNum - 1];
        for (std::uint32_t k = 0; k < save.actionNum; ++k)
            result = ImplementOneAction(picDib, &save.actions[k]);
    } else {
        // The cursor has already advanced, so the redone action is the one just before it.
        const PicSaveRecord& save = pstPicSave->saves[pstPicSave->saveNum];
        result = ImplementOneAction(picDib, &save.actions[save.actionNum - 1]);
    }
    return result;
}
