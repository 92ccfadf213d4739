#pragma once
// The main window's resources as data: the menu with its commands and interface-text keys, the
// accelerator table and the toolbar buttons. Plain C++, so tests read the same tables.

#include <string>
#include <vector>

struct MenuItemSpec {
    int command = 0; // 0: a separator
    std::string resourceText;
    std::string key; // interface-text key that retitles the item
};

struct PopupSpec {
    std::string resourceText;
    std::string key;
    std::vector<MenuItemSpec> items;
};

struct AcceleratorSpec {
    std::string keys; // in QKeySequence's portable form, e.g. "Ctrl+N"
    int command = 0;
};

struct ToolbarButtonSpec {
    int command = 0;
    std::string key;
    int icon = 0; // icon resource id
};

// Resource 128: the five popups, left to right.
const std::vector<PopupSpec>& MainMenuLayout();
const std::vector<AcceleratorSpec>& MainAccelerators();
// The six toolbar buttons, left to right.
const std::vector<ToolbarButtonSpec>& MainToolbarLayout();

inline constexpr const char* kTitleKey = "APPTITLE";
inline constexpr int kPatientPaneWidth = 245;
inline constexpr int kToolbarButtonMinWidth = 30;
inline constexpr int kToolbarButtonMaxWidth = 150;
inline constexpr int kToolbarImageSize = 32;
