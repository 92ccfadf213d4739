/*
 * Runs one editing session over a patient's pictures. It reads up to kMaxEditPictures thumbnails
 * with their paths, loads the current picture's stored copy and action history, and keeps a
 * working picture built by replaying that history. Edits, undo and redo go through the converter
 * on the history, and each change to the working picture drops the cached display copy, which
 * Display rebuilds on demand. The modified flag comes from comparing the history with the one last
 * read from or saved to the file. LoadThumbnails must run before LoadCurrentPicture, because the
 * paths come from it.
 */
#include "editor/EditSession.h"

#include "platform/geometry/RatioFit.h"
#include "records/PatientContext.h"

#include <algorithm>

namespace {

// Width over height; a 640 by 480 picture gives about 1.333.
double RatioOf(const CDib& picture) {
    return static_cast<double>(picture.GetWidth()) / static_cast<double>(picture.GetHeight());
}

// `picture` resized to `area` fitted to its own ratio; an empty fit empties it.
void FitInto(CDib& picture, Rect area) {
    if (picture.IsEmpty())
        return;
    FitRectToAspect(area, RatioOf(picture));
    picture.ChangeImageSize(area.Width(), area.Height());
}

// Returned by Thumb for an index outside the array, so callers always receive a valid reference.
const CDib kNoPicture;
const PicActions kNoHistory{};

bool SameAction(const PicAction& a, const PicAction& b) {
    return a.type == b.type && a.value == b.value;
}

bool SameSave(const PicSaveRecord& a, const PicSaveRecord& b) {
    return std::equal(std::begin(a.saveTime), std::end(a.saveTime), std::begin(b.saveTime)) &&
           a.state == b.state && a.actionNum == b.actionNum &&
           std::equal(std::begin(a.actions), std::end(a.actions), std::begin(b.actions), SameAction);
}

// Two histories are equal when their save counts and every save slot match, unused slots included.
// This lets a history walked back by undo or redo to the file's own compare equal to it.
bool SameHistory(const PicActions& a, const PicActions& b) {
    return a.saveNum == b.saveNum &&
           std::equal(std::begin(a.saves), std::end(a.saves), std::begin(b.saves), SameSave);
}

} // namespace

EditSession::EditSession() = default;

OpenResult EditSession::LoadThumbnails(const CPatientContext& context, int initIndex) {
    return ReadThumbnails(context, initIndex, false);
}

OpenResult EditSession::LoadThumbnails(const CPatientContext& context, int initIndex,
                                       std::span<const Rect, kThumbSlotCount> slotRects) {
    std::copy(slotRects.begin(), slotRects.end(), m_slotRects.begin());
    return ReadThumbnails(context, initIndex, true);
}

OpenResult EditSession::ReadThumbnails(const CPatientContext& context, int initIndex, bool fit) {
    // A patient id of 0 means no patient is open.
    if (context.GetPatient().PatientID == 0)
        return OpenResult::NoPatient;
    // The count is capped at kMaxEditPictures; images beyond the cap are never read.
    m_picCount = static_cast<int>(std::min<std::uint32_t>(context.GetImageCount(), kMaxEditPictures));
    if (m_picCount == 0)
        return OpenResult::NoPictures;
    // The index comes from the opener: it names one of the pictures taken, never one beyond them.
    m_curPic = std::clamp(initIndex, 0, m_picCount - 1);
    // The page start is the current index rounded down to a multiple of the slot count; for a slot
    // count of 5, picture 7 starts page 5.
    m_firstThumb = m_curPic - m_curPic % kThumbSlotCount;
    m_paths.clear();
    for (int i = 0; i < m_picCount; ++i) {
        m_paths.push_back(context.GetImagePath(i));
        m_thumbs[static_cast<std::size_t>(i)].Destroy();
        CDib& thumb = m_thumbs[static_cast<std::size_t>(i)];
        // A failed read leaves this thumbnail empty, and it keeps its place so that indices still
        // match m_paths.
        m_converter.ReadDcmFile(&thumb, m_paths.back(), nullptr);
        if (fit)
            FitInto(thumb, m_slotRects[static_cast<std::size_t>(i % kThumbSlotCount)]);
    }
    // Slots beyond the count are emptied, so thumbnails from an earlier load do not remain.
    for (int i = m_picCount; i < kMaxEditPictures; ++i)
        m_thumbs[static_cast<std::size_t>(i)].Destroy();
    return OpenResult::Opened;
}

void EditSession::FitThumbnails(std::span<const Rect, kThumbSlotCount> slotRects) {
    std::copy(slotRects.begin(), slotRects.end(), m_slotRects.begin());
    for (int i = 0; i < m_picCount; ++i)
        FitInto(m_thumbs[static_cast<std::size_t>(i)],
                m_slotRects[static_cast<std::size_t>(i % kThumbSlotCount)]);
}

void EditSession::LoadCurrentPicture() {
    m_modified = false;
    // The history is reset before the read, so a failed read leaves it empty and undo is
    // unavailable.
    m_history = kNoHistory;
    m_stored.Destroy();
    m_converter.ReadDcmFile(&m_stored, PicturePath(m_curPic), &m_history);
    if (m_stored.IsEmpty())
        m_history = kNoHistory; // nothing to edit, so nothing to undo either
    // This becomes the baseline that UpdateModified compares against.
    m_fileHistory = m_history;
    // The working copy starts from the stored picture and then has the history replayed onto it,
    // so it shows the picture as last edited.
    m_working = std::move(*m_stored.Clone());
    if (!m_working.IsEmpty())
        m_converter.ImplementAction(&m_working, &m_history);
    m_display.Destroy();
    ++m_workingChanges;
    const bool editable = !m_stored.IsEmpty();
    m_menu = EditMenuStates{};
    m_menu.edit = editable;
    // Undo is offered only when the history already holds at least one save.
    m_menu.undo = editable && m_converter.GetCurrentSaveNum(&m_history) != 0;
}

ActionResult EditSession::DoAction(const PicAction& action) {
    if (m_working.IsEmpty())
        return ActionResult::NotEditable;
    // Any status other than the three named ones is reported as not editable.
    switch (m_converter.doPicAction(&m_working, &m_history, &action)) {
    case STORE_OK:
        break;
    case STORE_SAVE_LIMIT:
        return ActionResult::SaveLimit;
    case STORE_ACTION_LIMIT:
        return ActionResult::ActionLimit;
    default:
        return ActionResult::NotEditable;
    }
    m_modified = true;
    m_menu.save = true;
    m_menu.undo = true;
    // A new action leaves nothing to redo.
    m_menu.redo = false;
    m_display.Destroy();
    ++m_workingChanges;
    return ActionResult::Recorded;
}

bool EditSession::OnUndo() {
    if (m_stored.IsEmpty())
        return false;
    // The step is taken on a fresh copy of the stored picture; when there is nothing to undo the
    // working picture stays as it is.
    std::unique_ptr<CDib> rebuilt = m_stored.Clone();
    // Undo replays from the stored picture onto a clone, and the working picture is replaced only
    // when that succeeds.
    if (m_converter.undoPicAction(rebuilt.get(), &m_history) != STORE_OK)
        return false;
    m_working = std::move(*rebuilt);
    m_display.Destroy();
    ++m_workingChanges;
    UpdateModified();
    m_menu.redo = !NothingToRedo();
    // Undo is switched off only when both the save and action counters are back at zero.
    if (m_converter.GetCurrentSaveNum(&m_history) == 0 && m_converter.GetCurrentActionNum(&m_history) == 0)
        m_menu.undo = false;
    return true;
}

bool EditSession::OnRedo() {
    if (m_working.IsEmpty())
        return false;
    // The display cache and counters are updated even when redo fails; the failure is only
    // reported through the return value.
    const bool redone = m_converter.redoPicAction(&m_working, &m_history) == STORE_OK;
    m_display.Destroy();
    ++m_workingChanges;
    // Redone up to where the file has it, the picture equals its file again: there is nothing to
    // save, and at the save limit a save could never succeed.
    UpdateModified();
    m_menu.undo = true;
    if (NothingToRedo())
        m_menu.redo = false;
    return redone;
}

SaveResult EditSession::OnSave() {
    if (!m_modified)
        return SaveResult::NotModified;
    // On success, the saved history becomes the new baseline, so later comparisons measure edits
    // since this save.
    switch (m_converter.SaveDcmFile(PicturePath(m_curPic), &m_history)) {
    case STORE_OK:
        break;
    case STORE_SAVE_LIMIT:
        return SaveResult::SaveLimit;
    default:
        return SaveResult::Failed;
    }
    m_fileHistory = m_history;
    m_modified = false;
    m_menu.save = false;
    m_menu.undo = true;
    m_menu.redo = false;
    return SaveResult::Saved;
}

bool EditSession::OnPrevThumbs() {
    if (m_firstThumb == 0)
        return false;
    m_firstThumb -= kThumbSlotCount;
    return true;
}

bool EditSession::OnNextThumbs() {
    // Whether a next page exists depends on the pictures taken, not on whether the next thumbnail
    // could be read: an unreadable picture must not hide the ones after it.
    const int next = m_firstThumb + kThumbSlotCount;
    // With 5 slots and 12 pictures, pages start at 0, 5 and 10; from 10 the next would be 15,
    // which is at least 12, so it returns false.
    if (next >= kMaxEditPictures || next >= m_picCount)
        return false;
    m_firstThumb = next;
    return true;
}

std::optional<int> EditSession::SwitchTargetAt(std::int32_t x, std::int32_t y) const {
    for (int slot = 0; slot < kThumbSlotCount; ++slot) {
        if (!m_slotRects[static_cast<std::size_t>(slot)].Contains(x, y))
            continue;
        const int index = m_firstThumb + slot;
        // Slots past the last picture, slots with unreadable thumbnails and the current picture
        // are never targets.
        if (index >= kMaxEditPictures || index >= m_picCount || Thumb(index).IsEmpty() || index == m_curPic)
            return std::nullopt;
        return index;
    }
    return std::nullopt;
}

SwitchResult EditSession::OnLButtonDblClk(std::int32_t x, std::int32_t y,
                                          const std::function<SwitchAnswer()>& ask) {
    SwitchResult result;
    const std::optional<int> target = SwitchTargetAt(x, y);
    if (!target)
        return result;
    if (m_modified) {
        // Without a callback the answer is Cancel, so unsaved edits are never dropped without
        // asking.
        switch (ask ? ask() : SwitchAnswer::Cancel) {
        case SwitchAnswer::Cancel:
            return result;
        case SwitchAnswer::Yes:
            result.save = OnSave();
            // Edits that could not be saved are not dropped: the editor stays on the picture.
            if (*result.save != SaveResult::Saved)
                return result;
            break;
        case SwitchAnswer::No:
            break;
        }
    }
    // Reached with no edits, after a successful save, or after the user declines to save; loading
    // the new picture discards any remaining edits.
    m_curPic = *target;
    LoadCurrentPicture();
    result.switched = true;
    return result;
}

const CDib& EditSession::Display(Rect picRect) {
    // The copy is built only when the cache is empty, and the cache is emptied on every change. A
    // different picRect alone therefore does not rebuild an existing display.
    if (m_display.IsEmpty() && !m_working.IsEmpty()) {
        // The copy is made in memory; no file is needed to copy a picture.
        m_display = std::move(*m_working.Clone());
        FitInto(m_display, picRect);
        ++m_displayBuilds;
    }
    return m_display;
}

const CDib& EditSession::Thumb(int index) const {
    if (index < 0 || index >= kMaxEditPictures)
        return kNoPicture;
    return m_thumbs[static_cast<std::size_t>(index)];
}

std::string EditSession::PicturePath(int index) const {
    if (index < 0 || index >= static_cast<int>(m_paths.size()))
        return {};
    return m_paths[static_cast<std::size_t>(index)];
}

void EditSession::UpdateModified() {
    // Undoing or redoing back to the file's history clears the flag and disables Save.
    m_modified = !SameHistory(m_history, m_fileHistory);
    m_menu.save = m_modified;
}

bool EditSession::NothingToRedo() {
    // Redo is tried on a copy of the history, so the real history is not advanced.
    PicActions probe = m_history;
    int kind = 0;
    return m_converter.RedoAction(&probe, &kind) != STORE_OK;
}
