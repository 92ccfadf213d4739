/*
 * Builds the fifteen enable states from two flags. Print and Scanner are always disabled, the
 * twelve patient-bound items follow patientCurrent, and X-ray Settings is enabled only while no
 * acquisition runs.
 */
#include "app/MenuStates.h"

#include "services/CommandIds.h"

std::vector<MenuItemState> ComputeMenuStates(bool patientCurrent, bool acquiring) {
    std::vector<MenuItemState> states;
    states.push_back({cmd::kFilePrint, false});
    for (int command : {cmd::kEditPatient, cmd::kDeletePatient, cmd::kTile, cmd::kPlay, cmd::kTeethLocation,
                        cmd::kEditImages, cmd::kExportImage, cmd::kSelectAll, cmd::kDeleteImages,
                        cmd::kSourceXray, cmd::kSourceCamera, cmd::kSourceImport}) {
        states.push_back({command, patientCurrent});
    }
    states.push_back({cmd::kSourceScanner, false});
    states.push_back({cmd::kXraySettings, !acquiring});
    return states;
}
