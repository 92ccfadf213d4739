/*
 * Keeps the main window's menu, accelerator and toolbar tables as constant data. Each function
 * builds its table once, on its first call, and returns it by reference for the rest of the
 * program. The menu is five popups; each item pairs a command id with resource text and an
 * interface-text key. The toolbar reuses menu commands and adds an icon resource id to each.
 */
#include "app/MainFrameLayout.h"

#include "services/CommandIds.h"

const std::vector<PopupSpec>& MainMenuLayout() {
    // A function-local static is initialised once, even when the first calls come at the same
    // time, and is never changed after that. Each `{}` item is a default MenuItemSpec with command
    // 0, which is a separator. Popups are listed left to right and items top to bottom, in the
    // order shown here.
    static const std::vector<PopupSpec> layout = {
        {"File/View",
         "MENU_FILE",
         {{cmd::kViewToolbar, "Toolbar(&T)", "WT_TOOLBAR"},
          {cmd::kViewStatusBar, "Statusbar(&S)", "WT_STATUS"},
          {},
          {cmd::kFilePrint, "Print(&P) \tCtrl+P", "FL_PRINT"},
          {},
          {cmd::kAppExit, "Exit(&X) \tCtrl+X", "FL_EXIT"}}},
        {"Basic Operation",
         "MENU_OPPATIENT",
         {{cmd::kNewPatient, "New Patient", "OP_NEWPAT"},
          {cmd::kSearch, "Search", "OP_SEARCH"},
          {},
          {cmd::kEditPatient, "Edit Patient", "OP_EDITPAT"},
          {cmd::kDeletePatient, "Delete Patient", "OP_DELPAT"},
          {},
          {cmd::kTile, "Tile", "OP_PINGPU"},
          {cmd::kPlay, "Play", "OP_PLAYALL"}}},
        {"Image Operation",
         "MENU_PICOP",
         {{cmd::kTeethLocation, "Teeth Location", "OP_TOOTH"},
          {cmd::kEditImages, "Edit Images", "OP_EDIT"},
          {cmd::kExportImage, "Export Image", "X_EXPORT"},
          {},
          {cmd::kSelectAll, "Select All", "X_SELECT"},
          {},
          {cmd::kDeleteImages, "Delete Images", "X_DELETE"}}},
        {"Image Source",
         "MENU_X",
         {{cmd::kSourceXray, "X-ray", "X_LINE"},
          {cmd::kSourceCamera, "IntraCamera", "X_VIDEO"},
          {cmd::kSourceImport, "Import", "X_IMPORT"},
          {cmd::kSourceScanner, "Scanner", "X_SCAN"},
          {},
          {cmd::kXraySettings, "X-ray Settings", "X_XRAYSET"}}},
        {"Help", "MENU_HELP", {{cmd::kAppAbout, "&About Dicom...", "HP_ABOUT"}}},
    };
    return layout;
}

const std::vector<AcceleratorSpec>& MainAccelerators() {
    // Several keys lead to one command: Ctrl+Z and Alt+Backspace both undo, and Ctrl+X and
    // Shift+Del both cut. The table is therefore a list of key and command pairs, not a map keyed
    // by command.
    static const std::vector<AcceleratorSpec> table = {
        {"Ctrl+N", cmd::kFileNew},    {"Ctrl+O", cmd::kFileOpen},   {"Ctrl+S", cmd::kFileSave},
        {"Ctrl+P", cmd::kFilePrint},  {"Ctrl+Z", cmd::kEditUndo},   {"Alt+Backspace", cmd::kEditUndo},
        {"Ctrl+X", cmd::kEditCut},    {"Shift+Del", cmd::kEditCut}, {"Ctrl+C", cmd::kEditCopy},
        {"Ctrl+Ins", cmd::kEditCopy}, {"Ctrl+V", cmd::kEditPaste},  {"Shift+Ins", cmd::kEditPaste},
        {"F6", cmd::kNextPane},       {"Shift+F6", cmd::kPrevPane},
    };
    return table;
}

const std::vector<ToolbarButtonSpec>& MainToolbarLayout() {
    // Entries are in toolbar order, left to right, and the icon numbers are used as they stand.
    static const std::vector<ToolbarButtonSpec> layout = {
        {cmd::kNewPatient, "TOOLBAR_NEWPATIENT", 133}, {cmd::kSearch, "TOOLBAR_SEARCH", 141},
        {cmd::kTile, "TOOLBAR_PINGPU", 134},           {cmd::kPlay, "TOOLBAR_PLAYALL", 159},
        {cmd::kEditImages, "TOOLBAR_EDIT", 135},       {cmd::kTeethLocation, "TOOLBAR_TOOTH", 138},
    };
    return layout;
}
