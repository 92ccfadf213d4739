#pragma once
// Where a new picture comes from. The picture view's current source decides what a double click
// on an empty slot does; a stored picture keeps its source as the image record's AcquireMode and
// its ImageType text. The setting DefaDevice holds the source chosen last (never Import).

#include "services/CommandIds.h"

#include <cstdint>

enum ImageSource : std::uint32_t {
    SRC_XRAY = 1,
    SRC_INTRACAMERA = 2,
    SRC_IMPORT = 3,
    SRC_SCANNER = 4,
};

// The command of each source, in source order: 32778, 32779, 32844, 32845.
inline constexpr int kSourceCommands[] = {cmd::kSourceXray, cmd::kSourceCamera, cmd::kSourceImport,
                                          cmd::kSourceScanner};

// The command of a source; 0 for a value outside 1 to 4.
constexpr int SourceCommand(std::uint32_t source) {
    return source >= SRC_XRAY && source <= SRC_SCANNER ? kSourceCommands[source - 1] : 0;
}

// The ImageType text a picture of that source is stored with; empty for a value outside 1 to 4.
constexpr const char* ImageTypeText(std::uint32_t source) {
    switch (source) {
    case SRC_XRAY:
        return "X-ray";
    case SRC_INTRACAMERA:
        return "IntraCamera";
    case SRC_IMPORT:
        return "Import";
    case SRC_SCANNER:
        return "Scanner";
    default:
        return "";
    }
}
