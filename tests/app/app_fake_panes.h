#pragma once
// Stand-ins for the panes and the dialog the composition root plugs into the frame: empty widgets
// that record what the frame asks of them.

#include "app/FramePanes.h"
#include "services/ImageCell.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <bit>
#include <vector>

class FakePatientPane final : public QWidget, public PatientPaneService {
public:
    // Takes the object name the frame tests look for on the patient pane.
    explicit FakePatientPane(FrameServices& frame) : frame(&frame) { setObjectName("CShowInfo"); }
    void OnInitialUpdate() override { ++initialUpdates; }
    void BuildPatientTree(std::int32_t) override {}
    void ShowPatientInfo(const SearchRow*) override {}
    void ShowImageInfo(const ImageRecord*) override {}
    void InsertNewPatientNode(std::int32_t) override {}
    void InsertNewStudyNode(std::int32_t) override {}
    void SetCurRow(std::int32_t) override {}
    const SearchRow* CurRow() const override { return nullptr; }

    FrameServices* frame;
    int initialUpdates = 0;
};

class FakeView final : public QWidget, public PictureViewService {
public:
    explicit FakeView(FrameServices& frame) : frame(&frame) {
        setObjectName("CDiComView");
        // Strong focus lets the view take focus by Tab and by click, like a pane the user can move
        // to.
        setFocusPolicy(Qt::StrongFocus);
    }
    void OnInitialUpdate() override { ++initialUpdates; }
    // Counts the call and asks the frame to re-evaluate its menus.
    void LoadSeries(CPatientContext*) override {
        ++loads;
        frame->UpdateMenuStates();
    }
    void ReloadPatient() override {}
    std::int32_t LoadedCount() const override { return loaded; }
    std::int32_t SlotCount() const override { return slotCount; }
    std::uint32_t Selection() const override { return selection; }
    void SetSelection(std::uint32_t mask) override {
        selection = mask;
        ++selectionWrites;
    }
    // Only the low 20 bits count as cells: a selection of 0x300001 gives 0x00001 after the mask,
    // so one selected cell.
    int CountSelectedCells() const override { return std::popcount(selection & 0xFFFFFu); }
    std::span<const ImageCell> Cells() const override { return cells; }
    bool IsAcquiring() const override { return acquiring; }
    // Reports whether acquisition was running and ends it, so a second call returns false.
    bool StopAcquisition() override {
        const bool was = acquiring;
        acquiring = false;
        return was;
    }
    void CloseXraySensor() override {}

    FrameServices* frame;
    int initialUpdates = 0;
    int loads = 0; // LoadSeries calls
    bool acquiring = false;
    // The state the picture commands read; a test sets it.
    std::int32_t loaded = 0;
    std::int32_t slotCount = 0;
    std::uint32_t selection = 0;
    int selectionWrites = 0;
    std::array<ImageCell, kCellCount> cells;
};

class FakeTeethDialog final : public QDialog, public TeethLocationService {
public:
    FakeTeethDialog(FrameServices& frame, QWidget* parent) : QDialog(parent), frame(&frame) {
        setObjectName("CTeethLocationDlg");
    }
    void SetImageRecord(const ImageRecord&) override {}
    void ShowImageTeeth() override {}
    void OnImageDeleted(std::int32_t) override {}

    FrameServices* frame;
};

// Factories that make the three stand-ins and leave a pointer to each in `made`.
struct FakePanes {
    FakePatientPane* pane = nullptr;
    FakeView* view = nullptr;
    FakeTeethDialog* teeth = nullptr;

    // The lambdas capture `this`, so this FakePanes must outlive every call the frame makes to
    // them; it records the objects it creates but never deletes them.
    FramePanes Factories() {
        FramePanes panes;
        panes.patientPane = [this](FrameServices& frame) {
            pane = new FakePatientPane(frame);
            return PluggedPatientPane{pane, pane};
        };
        panes.pictureView = [this](FrameServices& frame) {
            view = new FakeView(frame);
            return PluggedView{view, view};
        };
        panes.teethLocation = [this](FrameServices& frame, QWidget* parent) {
            teeth = new FakeTeethDialog(frame, parent);
            return PluggedTeethDialog{teeth, teeth};
        };
        return panes;
    }
};
