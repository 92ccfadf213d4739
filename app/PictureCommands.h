#pragma once
// The main frame's picture commands: Tile (32775), Play (32776), Teeth Location (32816), Export
// Image (32868) and Select All (32873). They read the picture view through PictureViewService and
// open the Tile and Play dialogs, the frame's Teeth Location dialog and the save dialog.

class CMainFrame;
class CPatientContext;

// Registers the five handlers with the frame. `context` is the current patient (g_curPatient).
void RegisterPictureCommands(CMainFrame& frame, CPatientContext& context);

// The handlers themselves.
void OnTile(CMainFrame& frame);
void OnPlay(CMainFrame& frame, CPatientContext& context);
void OnTeethLocation(CMainFrame& frame, CPatientContext& context);
void OnExportImage(CMainFrame& frame);
void OnSelectAll(CMainFrame& frame);

// Where the Teeth Location command places the dialog on the screen.
inline constexpr int kTeethDialogLeft = 600;
inline constexpr int kTeethDialogTop = 10;
