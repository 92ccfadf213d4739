#pragma once
// The picture view (CDiComView) as the frame, the patient pane, the dialogs and the acquisition
// reach it: its slots, their selection, the reload, and the X-ray acquisition state.

#include "services/ImageCell.h"

#include <cstdint>
#include <span>

class CPatientContext;

class PictureViewService {
public:
    virtual ~PictureViewService() = default;

    // The view's first update, after New and Open of the document.
    virtual void OnInitialUpdate() = 0;
    // Reloads every picture of the current study of `context` (always &g_curPatient; null: no
    // pictures), clears the selection, updates the frame's menu states and repaints.
    virtual void LoadSeries(CPatientContext* context) = 0;
    // Reloads the current patient from the database, keeping the current study.
    virtual void ReloadPatient() = 0;

    // m_loadedCount: the pictures the last LoadSeries read.
    virtual std::int32_t LoadedCount() const = 0;
    // m_slotCount: the slots of the current layout (0, 2, 4, 5, 18 or 20).
    virtual std::int32_t SlotCount() const = 0;
    // m_selection: bit i set when slot i is selected (bits 0 to 19).
    virtual std::uint32_t Selection() const = 0;
    // Writes m_selection and repaints the whole view.
    virtual void SetSelection(std::uint32_t mask) = 0;
    // The number of selected slots.
    virtual int CountSelectedCells() const = 0;
    // m_cells: the kCellCount cells; cell i holds picture i of the current study.
    virtual std::span<const ImageCell> Cells() const = 0;

    // X-ray acquisition: whether one runs; ends it (true when one was running); closes the sensor
    // so that the next acquisition opens it with the current settings.
    virtual bool IsAcquiring() const = 0;
    virtual bool StopAcquisition() = 0;
    virtual void CloseXraySensor() = 0;

protected:
    PictureViewService() = default;
    PictureViewService(const PictureViewService&) = default;
    PictureViewService& operator=(const PictureViewService&) = default;
};
