/*
 * Loads a study's pictures into fixed cells, lays out slot rectangles, and keeps fitted display
 * copies and a selection bitmask. Load calls Release, reads the pictures, then calls Layout.
 * Layout rebuilds the rectangles and display copies from the stored pictures without rereading any
 * file. Release and Layout each bump m_generation, so a painter that holds pointers to display
 * copies can tell they were replaced.
 */
#include "browser/ViewCells.h"

#include "browser/SeriesLayout.h"
#include "imagestore/DcmConverter.h"
#include "platform/geometry/RatioFit.h"
#include "records/PatientContext.h"

#include <bit>

namespace {

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kCellCount;
}

// The slot fitted to the picture's width-to-height ratio.
Rect Fitted(Rect slot, const CDib& picture) {
    FitRectToAspect(slot, static_cast<double>(picture.GetWidth()) / static_cast<double>(picture.GetHeight()));
    return slot;
}

} // namespace

void ViewCells::Release() {
    for (ImageCell& cell : m_cells) {
        cell.picture.Destroy();
        cell.display.Destroy();
    }
    m_cellRects.fill(Rect{});
    m_selection = 0;
    m_loadedCount = 0;
    m_slotCount = 0;
    m_layout = 0;
    ++m_generation;
}

void ViewCells::Load(CPatientContext* context, Rect client) {
    Release();
    // Without a patient only the client rectangle is recorded, so LaidOutFor already matches this
    // size and no layout is asked for while no slots exist.
    if (context == nullptr || context->GetPatient().PatientID == 0) {
        m_client = client;
        return;
    }
    const StudyRecord* study = context->GetCurrentStudy();
    m_layout = study ? study->SAlignment : 0;
    // Never beyond the image list: an index past its end would name the last picture again.
    const auto n = std::min<std::int64_t>(context->GetImageCount(), LayoutPictureLimit(m_layout));
    CDcmConverter converter;
    for (std::int32_t i = 0; i < n; ++i) {
        CDib& picture = m_cells[static_cast<std::size_t>(i)].picture;
        // A read that reports success but leaves the picture empty also counts as failed. Either
        // way the cell stays empty and m_loadedCount is not raised.
        if (converter.ReadDcmFile(&picture, context->GetImagePath(i), nullptr) == STORE_OK &&
            !picture.IsEmpty())
            ++m_loadedCount;
        else
            picture.Destroy();
    }
    Layout(client);
}

void ViewCells::Layout(Rect client) {
    m_client = client;
    ++m_generation;
    m_cellRects.fill(Rect{});
    for (ImageCell& cell : m_cells)
        cell.display.Destroy();
    // Slot i is paired with cell i, so picture i goes to slot i whatever the earlier cells hold.
    const std::vector<Rect> slots = LayoutSlots(m_layout, client);
    m_slotCount = static_cast<std::int32_t>(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        m_cellRects[i] = slots[i];
        const CDib& picture = m_cells[i].picture;
        if (picture.IsEmpty())
            continue;
        // A copy of the same pixels, so that no file and no other window's picture is involved.
        CDib display = std::move(*picture.Clone());
        const Rect fitted = Fitted(slots[i], display);
        // If resizing fails, the display stays empty, because it was destroyed above, and the slot
        // is painted without a picture.
        if (display.ChangeImageSize(fitted.Width(), fitted.Height()))
            m_cells[i].display = std::move(display);
    }
}

int ViewCells::HitTestCell(std::int32_t x, std::int32_t y) const {
    for (int i = 0; i < m_slotCount; ++i) {
        if (m_cellRects[static_cast<std::size_t>(i)].Contains(x, y))
            return i;
    }
    return -1;
}

bool ViewCells::HasPicture(int slot) const {
    return ValidSlot(slot) && !m_cells[static_cast<std::size_t>(slot)].picture.IsEmpty();
}

bool ViewCells::IsSelected(int slot) const {
    return ValidSlot(slot) && (m_selection & (1u << slot)) != 0;
}

bool ViewCells::ToggleSelection(int slot) {
    if (!ValidSlot(slot))
        return false;
    // The shift stays below bit kCellCount because ValidSlot was checked first.
    m_selection ^= 1u << slot;
    return IsSelected(slot);
}

int ViewCells::CountSelectedCells() const {
    return std::popcount(m_selection & kSelectionBits);
}

Rect ViewCells::CellRect(int slot) const {
    return ValidSlot(slot) ? m_cellRects[static_cast<std::size_t>(slot)] : Rect{};
}

Rect ViewCells::DisplayRect(int slot) const {
    // Slots past the last layout's SlotCount have no rectangle, so they return empty.
    if (!ValidSlot(slot) || slot >= m_slotCount)
        return Rect{};
    const CDib& display = m_cells[static_cast<std::size_t>(slot)].display;
    // The fit uses the display copy's own width and height, so the returned rectangle matches the
    // copy that paintEvent draws.
    return display.IsEmpty() ? Rect{} : Fitted(m_cellRects[static_cast<std::size_t>(slot)], display);
}
