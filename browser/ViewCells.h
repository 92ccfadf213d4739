#pragma once
// The picture view's slots: the pictures of the current study (cell i holds picture i of its image
// list), the slot rectangles of the study's series layout for the view's client size, the fitted
// display copies, and the selection mask. Plain C++; the widget paints from it.

#include "platform/geometry/Rect.h"
#include "services/ImageCell.h"

#include <array>
#include <cstdint>
#include <span>

class CPatientContext;

class ViewCells {
public:
    // Releases every picture and clears the selection; then, when `context` holds a patient, reads
    // the pictures of its current study (at most as many as its layout has slots) with their saved
    // edits applied and lays them out for `client`. Without a patient there are no slots. A picture
    // file that cannot be read leaves its cell empty; the later pictures keep their slots.
    void Load(CPatientContext* context, Rect client);
    // The slot rectangles and display copies for `client`; pictures and selection stay.
    void Layout(Rect client);
    // Every picture and display copy released, no slots, nothing selected.
    void Release();

    // The first slot whose rectangle holds the point (left and top inclusive); -1 for none.
    int HitTestCell(std::int32_t x, std::int32_t y) const;
    bool HasPicture(int slot) const;

    std::uint32_t Selection() const { return m_selection; }
    // Only bits 0 to 19 are kept.
    void SetSelection(std::uint32_t mask) { m_selection = mask & kSelectionBits; }
    bool IsSelected(int slot) const;
    // Flips the slot's bit; true when it is set afterwards.
    bool ToggleSelection(int slot);
    int CountSelectedCells() const;

    std::int32_t LoadedCount() const { return m_loadedCount; }
    std::int32_t SlotCount() const { return m_slotCount; }
    // The unfitted slot rectangle; empty from SlotCount() on.
    Rect CellRect(int slot) const;
    // The rectangle that slot's display copy fills (its slot fitted to the picture); empty when the
    // slot has no display copy.
    Rect DisplayRect(int slot) const;
    std::span<const ImageCell> Cells() const { return m_cells; }
    // The client rectangle of the last layout, and a number that changes with every layout.
    Rect LaidOutFor() const { return m_client; }
    std::uint64_t LayoutGeneration() const { return m_generation; }

    static constexpr std::uint32_t kSelectionBits = (1u << kCellCount) - 1;

private:
    std::array<ImageCell, kCellCount> m_cells;
    std::array<Rect, kCellCount> m_cellRects{};
    std::uint32_t m_selection = 0;
    std::int32_t m_loadedCount = 0;
    std::int32_t m_slotCount = 0;
    std::int32_t m_layout = 0;
    Rect m_client{};
    std::uint64_t m_generation = 0;
};
