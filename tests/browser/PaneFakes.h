#pragma once
// What the patient pane reaches through the frame, recorded: a picture view and a Teeth Location
// dialog that count their calls, and a request runner that counts the requests by type before the
// real request builder runs them. Plain C++.

#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/ImageRecord.h"
#include "services/FrameServices.h"
#include "services/PictureViewService.h"
#include "services/TeethLocationService.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

class RecordingView final : public PictureViewService {
public:
    void OnInitialUpdate() override { ++initialUpdates; }
    void LoadSeries(CPatientContext* context) override { loads.push_back(context); }
    void ReloadPatient() override {}
    std::int32_t LoadedCount() const override { return 0; }
    std::int32_t SlotCount() const override { return 0; }
    std::uint32_t Selection() const override { return selection; }
    void SetSelection(std::uint32_t mask) override {
        selection = mask;
        ++selectionWrites;
    }
    int CountSelectedCells() const override { return 0; }
    std::span<const ImageCell> Cells() const override { return cells; }
    bool IsAcquiring() const override { return acquiring; }
    bool StopAcquisition() override {
        ++stops;
        const bool was = acquiring;
        acquiring = false;
        return was;
    }
    void CloseXraySensor() override {}

    // Every call the pane may make, for "nothing happened".
    int Calls() const { return initialUpdates + static_cast<int>(loads.size()) + selectionWrites + stops; }

    int initialUpdates = 0;
    std::vector<CPatientContext*> loads;
    std::uint32_t selection = 0;
    int selectionWrites = 0;
    int stops = 0;
    bool acquiring = false;
    std::array<ImageCell, kCellCount> cells;
};

class RecordingTeeth final : public TeethLocationService {
public:
    void SetImageRecord(const ImageRecord& value) override {
        record = value;
        ++sets;
    }
    void ShowImageTeeth() override { ++shows; }

    ImageRecord record{};
    int sets = 0;
    int shows = 0;
};

class RecordingFrame final : public FrameServices {
public:
    void SetStatusText(const std::string&) override {}
    void UpdateMenuStates() override {}
    void CheckMenuItem(int, bool) override {}
    PatientPaneService* PatientPane() override { return pane; }
    PictureViewService* PictureView() override { return &view; }
    TeethLocationService* TeethLocation() override { return &teeth; }

    PatientPaneService* pane = nullptr;
    RecordingView view;
    RecordingTeeth teeth;
};

// Counts the requests by type, then lets DoDbRequest run them.
struct RequestCounter {
    std::map<DbRequestType, int> byType;

    int Total() const {
        int total = 0;
        for (const auto& [type, count] : byType)
            total += count;
        return total;
    }
    auto Runner() {
        return [this](DbRequest& request) {
            ++byType[request.type];
            return DoDbRequest(request);
        };
    }
};

inline ImageRecord ImageWithTeeth(const char* teeth) {
    ImageRecord record{};
    record.ImageID = 99;
    std::strncpy(record.ILocation, teeth, sizeof record.ILocation);
    return record;
}
