#pragma once
// The editing session of the Edit Pictures dialog: the pictures of the current study as
// thumbnails, the picture being edited (as stored and as edited), its edit history and whether it
// changed since it was loaded or saved, and which of the dialog's commands are enabled.
//
// The stored pixels are never rewritten: the working picture is the stored picture with the
// history's current actions replayed on it, every edit is recorded as one action in the history
// (through the image store's converter), and Save writes the history into the picture's file.
// Plain C++; the dialog (editor/ui/CEditPicDlg) shows it and asks the user its questions.

#include "imagestore/DcmConverter.h"
#include "imagestore/PicActions.h"
#include "platform/dib/Dib.h"
#include "platform/geometry/Rect.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CPatientContext;

// The dialog works on the first 20 pictures of a study, five thumbnails at a time.
inline constexpr int kMaxEditPictures = 20;
inline constexpr int kThumbSlotCount = 5;

// Which commands are enabled. `edit` covers the edit commands: they stay disabled while the
// picture to edit could not be read, so no action is ever recorded on an empty picture.
struct EditMenuStates {
    bool undo = false;
    bool redo = false;
    bool save = false;
    bool edit = false;
    bool operator==(const EditMenuStates&) const = default;
};

enum class OpenResult {
    Opened,
    NoPatient,  // no patient loaded: the dialog ends before it is shown
    NoPictures, // the current study holds no picture: the same
};

enum class ActionResult {
    Recorded,
    NotEditable, // no picture to edit
    SaveLimit,   // the history holds its 10 saves: nothing more can be recorded
    ActionLimit, // the current save holds its 50 actions: save first
};

enum class SaveResult {
    NotModified, // nothing to save: the file is not touched
    Saved,
    Failed,    // the file could not be written; the picture stays modified
    SaveLimit, // the history holds its 10 saves: no more saves are possible
};

enum class SwitchAnswer { Yes, No, Cancel };

struct SwitchResult {
    bool switched = false;
    // The save that the answer Yes ran, when it ran one.
    std::optional<SaveResult> save;
};

class EditSession {
public:
    EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    // Takes the current study's first 20 picture files from `context` and reads each as a
    // thumbnail, with its recorded edits applied; a file that does not read leaves its thumbnail
    // empty. `initIndex`, the picture to edit, is held to the pictures taken.
    OpenResult LoadThumbnails(const CPatientContext& context, int initIndex);
    // The five slot rectangles (dialog client coordinates); each thumbnail is resized to its slot
    // fitted to the thumbnail's width-to-height ratio.
    void FitThumbnails(std::span<const Rect, kThumbSlotCount> slotRects);
    // Both at once, the same thumbnails: each is resized as soon as it is read, so one picture at
    // full size is held at a time and its memory serves the next read.
    OpenResult LoadThumbnails(const CPatientContext& context, int initIndex,
                              std::span<const Rect, kThumbSlotCount> slotRects);
    // Reads the picture m_curPic: its stored pixels and its history, then the working picture.
    void LoadCurrentPicture();

    // Records one action and applies it to the working picture. A refused action (the history's
    // limits, no picture) changes nothing: neither the history, the picture nor the flags.
    ActionResult DoAction(const PicAction& action);
    // One step back, the working picture rebuilt from the stored one; false when nothing was undone.
    bool OnUndo();
    // One step forward; false when nothing was redone.
    bool OnRedo();
    // Writes the history into the picture's file when it is modified. A failed save leaves the
    // picture modified and the history as it was, so the save can be tried again.
    SaveResult OnSave();

    // Paging of the strip by five; true when the strip moved.
    bool OnPrevThumbs();
    bool OnNextThumbs();

    // The picture that a double click at (x, y) would open: the one in the slot there, when it
    // exists, its thumbnail could be read and it is not the picture being edited.
    std::optional<int> SwitchTargetAt(std::int32_t x, std::int32_t y) const;
    // A double click at (x, y). With unsaved edits `ask` answers the save question: Cancel keeps
    // everything, Yes saves first (and stays on the picture when that fails), No drops the edits.
    SwitchResult OnLButtonDblClk(std::int32_t x, std::int32_t y, const std::function<SwitchAnswer()>& ask);

    // The working picture resized to `picRect` fitted to its ratio; built when it is empty
    // (after every change of the working picture and after InvalidateDisplay).
    const CDib& Display(Rect picRect);
    void InvalidateDisplay() { m_display.Destroy(); }
    const CDib& DisplayCopy() const { return m_display; }
    // Counts the builds of the display copy, so that a painter knows when it holds a new picture.
    std::uint64_t DisplayBuilds() const { return m_displayBuilds; }
    // Counts the changes of the working picture (loads, edits, undos, redos), so that a view that
    // keeps a copy of it knows when the copy is stale.
    std::uint64_t WorkingChanges() const { return m_workingChanges; }

    int PicCount() const { return m_picCount; }
    int FirstThumb() const { return m_firstThumb; }
    int CurPic() const { return m_curPic; }
    const CDib& Thumb(int index) const;
    Rect SlotRect(int slot) const { return m_slotRects.at(static_cast<std::size_t>(slot)); }
    const CDib& Stored() const { return m_stored; }
    const CDib& Working() const { return m_working; }
    bool IsModified() const { return m_modified; }
    const PicActions& History() const { return m_history; }
    const EditMenuStates& MenuStates() const { return m_menu; }
    // The file of picture `index`; empty outside the pictures taken.
    std::string PicturePath(int index) const;

private:
    OpenResult ReadThumbnails(const CPatientContext& context, int initIndex, bool fit);
    // Nothing is left to redo: found by trying the step on a copy of the history.
    bool NothingToRedo();
    // After an undo or a redo: modified unless the history is back where the file has it.
    void UpdateModified();

    CDcmConverter m_converter;
    std::vector<std::string> m_paths; // the picture files, at most kMaxEditPictures
    int m_picCount = 0;
    int m_firstThumb = 0; // a multiple of 5
    int m_curPic = 0;
    std::array<CDib, kMaxEditPictures> m_thumbs;
    std::array<Rect, kThumbSlotCount> m_slotRects{};
    CDib m_stored;  // never edited
    CDib m_working; // m_stored with the history's current actions applied
    CDib m_display; // m_working fitted to the picture area; empty when it must be rebuilt
    std::uint64_t m_displayBuilds = 0;
    std::uint64_t m_workingChanges = 0;
    bool m_modified = false;
    PicActions m_history{};
    PicActions m_fileHistory{}; // the history as the picture's file holds it (loaded or last saved)
    EditMenuStates m_menu;
};
