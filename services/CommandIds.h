#pragma once
// Command and window ids of the application shell: the framework's standard ones and the system's
// own. Menu items, toolbar buttons and accelerators carry these numbers (see platform/ui/ControlId.h).

namespace cmd {

// Framework commands.
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kFilePrint = 57607;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditUndo = 57643;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
inline constexpr int kNextPane = 57680;
inline constexpr int kPrevPane = 57681;
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;

// The system's commands.
inline constexpr int kNewPatient = 32840;
inline constexpr int kSearch = 32817;
inline constexpr int kEditPatient = 32877;
inline constexpr int kDeletePatient = 32876;
inline constexpr int kTile = 32775;
inline constexpr int kPlay = 32776;
inline constexpr int kTeethLocation = 32816;
inline constexpr int kEditImages = 32777;
inline constexpr int kExportImage = 32868;
inline constexpr int kSelectAll = 32873;
inline constexpr int kDeleteImages = 32846;
inline constexpr int kSourceXray = 32778;
inline constexpr int kSourceCamera = 32779;
inline constexpr int kSourceImport = 32844;
inline constexpr int kSourceScanner = 32845;
inline constexpr int kXraySettings = 32878;

// Windows of the main frame.
inline constexpr int kToolBarWindow = 59392;
inline constexpr int kStatusBarWindow = 59393;
inline constexpr int kIndicatorCaps = 59137;
inline constexpr int kIndicatorNum = 59138;
inline constexpr int kIndicatorScroll = 59139;
inline constexpr int kSplitterWindow = 59648;

// Resources.
inline constexpr int kMainResource = 128; // menu, accelerators and application icon
inline constexpr int kAboutDialog = 100;
inline constexpr int kTeethLocationDialog = 157;
inline constexpr int kSplashBitmap = 188;

} // namespace cmd
