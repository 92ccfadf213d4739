/*
 * Each fake logs its calls as short texts in `calls` so that tests can compare whole sequences.
 * FakeFrame owns the pane, the view and the teeth fake and points the view back at itself. Through
 * that link, LoadSeries calls UpdateMenuStates, which runs `duringMenuUpdate`, so a test can act
 * in the middle of a reload. The pane's CurRow reads the global search results rather than a list
 * of its own.
 */
#pragma once
// Plain stand-ins for the frame, the patient pane, the picture view and the Teeth Location dialog
// that record what the browser's forms and the frame's commands ask of them.

#include "records/ImageRecord.h"
#include "records/SearchResultList.h"
#include "services/FrameServices.h"
#include "services/PatientPaneService.h"
#include "services/PictureViewService.h"
#include "services/TeethLocationService.h"

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FakePane final : public PatientPaneService {
public:
    void OnInitialUpdate() override { calls.push_back("init"); }
    void BuildPatientTree(std::int32_t studyId) override {
        calls.push_back("tree " + std::to_string(studyId));
    }
    void ShowPatientInfo(const SearchRow* row) override {
        // A null row logs "show none" and resets shownRow to an empty row, so a stale row is never
        // left behind.
        calls.push_back(row ? "show " + std::to_string(row->StudyID) : "show none");
        shownRow = row ? *row : SearchRow{};
    }
    void ShowImageInfo(const ImageRecord* record) override {
        calls.push_back(record ? "image " + std::to_string(record->ImageID) : "image none");
    }
    void InsertNewPatientNode(std::int32_t row) override {
        calls.push_back("new patient node");
        insertedRow = row;
    }
    void InsertNewStudyNode(std::int32_t row) override {
        calls.push_back("new study node");
        insertedRow = row;
    }
    void SetCurRow(std::int32_t index) override {
        calls.push_back("row " + std::to_string(index));
        curRow = index;
    }
    const SearchRow* CurRow() const override {
        // A negative index is rejected before the cast to unsigned, so -1 cannot wrap into a huge
        // valid-looking row number.
        if (curRow < 0 || static_cast<std::uint32_t>(curRow) >= g_searchResults.GetCount())
            return nullptr;
        return g_searchResults.GetRow(curRow);
    }

    std::vector<std::string> calls;
    std::int32_t curRow = -1;
    std::int32_t insertedRow = -1; // the row of the last inserted node
    SearchRow shownRow{};
};

class FakePictureView final : public PictureViewService {
public:
    void OnInitialUpdate() override {}
    void LoadSeries(CPatientContext* context) override {
        calls.push_back(context ? "load" : "load none");
        // The selection is cleared before the menu update, so menu code run during a load sees no
        // selected cells.
        selection = 0;
        if (frame)
            frame->UpdateMenuStates();
    }
    void ReloadPatient() override { calls.push_back("reload"); }
    std::int32_t LoadedCount() const override { return 0; }
    std::int32_t SlotCount() const override { return 0; }
    std::uint32_t Selection() const override { return selection; }
    void SetSelection(std::uint32_t mask) override {
        calls.push_back("select " + std::to_string(mask));
        selection = mask;
    }
    int CountSelectedCells() const override { return 0; }
    std::span<const ImageCell> Cells() const override { return cells; }
    bool IsAcquiring() const override { return acquiring; }
    // Returns whether acquisition was running and stops it. A second call therefore returns false.
    bool StopAcquisition() override {
        calls.push_back("stop");
        const bool was = acquiring;
        acquiring = false;
        return was;
    }
    void CloseXraySensor() override {}

    FrameServices* frame = nullptr;
    std::vector<std::string> calls;
    std::uint32_t selection = 0;
    bool acquiring = false;
    std::array<ImageCell, kCellCount> cells;
};

class FakeTeeth final : public TeethLocationService {
public:
    void SetImageRecord(const ImageRecord& r) override {
        record = r;
        calls.push_back("record " + std::to_string(r.ImageID));
    }
    void ShowImageTeeth() override { calls.push_back("teeth"); }
    void OnImageDeleted(std::int32_t imageId) override {
        calls.push_back("deleted " + std::to_string(imageId));
    }

    ImageRecord record{};
    std::vector<std::string> calls;
};

class FakeFrame final : public FrameServices {
public:
    // The view member is fully built before this body runs, so its back pointer is set before any
    // test can call LoadSeries.
    FakeFrame() { view.frame = this; }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void UpdateMenuStates() override {
        ++menuUpdates;
        if (duringMenuUpdate)
            duringMenuUpdate();
    }
    // Only the last state per command is kept; an earlier check of the same command is
    // overwritten.
    void CheckMenuItem(int command, bool checked) override { checks[command] = checked; }
    PatientPaneService* PatientPane() override { return &pane; }
    PictureViewService* PictureView() override { return &view; }
    TeethLocationService* TeethLocation() override { return &teeth; }

    FakePane pane;
    FakePictureView view;
    FakeTeeth teeth;
    int menuUpdates = 0;
    std::function<void()> duringMenuUpdate; // runs inside each menu update (a reload's)
    std::vector<std::string> statusTexts;
    std::map<int, bool> checks; // the main menu's check marks by command
};
