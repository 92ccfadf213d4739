#pragma once
// Which menu items are enabled, from whether a patient is current and whether the picture view
// acquires X-ray pictures. Items not listed are never changed (New Patient, Search, the bar items,
// Exit, About). The toolbar buttons are not tied to these states.

#include <vector>

struct MenuItemState {
    int command = 0;
    bool enabled = false;
};

std::vector<MenuItemState> ComputeMenuStates(bool patientCurrent, bool acquiring);
