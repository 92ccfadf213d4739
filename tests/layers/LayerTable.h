#pragma once
// The layers of the workstation, as the layer check enforces them: which folder may include
// headers of which other folders, and which folders may include the headers of the libraries that
// the platform layers wrap. Widgets depend on controllers, controllers on records and the image
// store, those on the platform layers; never back. A folder not listed here fails the check: a new
// folder gets its row.
//
// A file belongs to the longest folder of the table its path starts with ("browser/ui/X.cpp" to
// browser/ui, "browser/X.cpp" to browser). Every folder may include its own headers.

#include <string_view>

namespace layers {

struct FolderRule {
    std::string_view folder;
    std::string_view mayInclude; // folders, separated by blanks; "*" means every folder
};

// clang-format off
inline constexpr FolderRule kAllowedIncludes[] = {
    // Platform layers: the lowest level; only the device switches, the .ini files and the vector
    // machinery below them.
    {"platform/simd",      ""},
    {"platform/fileio",    ""},
    {"platform/geometry",  ""},
    {"platform/profile",   "platform/fileio"},
    {"platform/dib",       "platform/fileio platform/simd"},
    {"platform/db",        ""},
    {"platform/ui",        "platform/dib platform/geometry"},
    {"platform/skin",      ""},
    {"platform/xraycorr",  "platform/fileio platform/simd"},
    {"platform/keyboard",  ""},
    {"platform/process",   ""},
    {"platform/devices",   "platform/profile"},
    {"platform/xray",      "platform/devices platform/profile platform/fileio"},
    {"platform/cambutton", "platform/devices platform/profile"},
    {"platform/video",     "platform/devices platform/profile platform/dib"},
    {"platform/scan",      "platform/devices platform/profile platform/dib platform/fileio"},
    // Plain C++ above the platform: pictures on disk, records, settings.
    {"imagestore",         "platform/dib platform/profile platform/fileio platform/simd"},
    {"records",            "imagestore platform/db platform/profile platform/dib"},
    {"settings",           "platform/profile"},
    // What the widgets share: the frame's services and command ids (plain C++), the icons (Qt).
    {"services",           "records imagestore platform/dib"},
    {"resources",          ""},
    {"comm",               "records imagestore settings platform/dib platform/profile"},
    // Controllers: the plain C++ logic of each subsystem.
    {"browser",            "services settings records imagestore platform/dib platform/geometry"},
    {"acquire",            "services settings records imagestore platform/dib platform/geometry "
                           "platform/devices platform/xray platform/xraycorr platform/video "
                           "platform/cambutton platform/scan platform/profile platform/fileio platform/process "
                           "platform/simd"},
    {"editor",             "services settings records imagestore platform/dib platform/geometry"},
    // Widgets and dialogs: over their own controllers; the frame only through services.
    {"browser/ui",         "browser services resources settings records imagestore platform/ui platform/dib "
                           "platform/geometry platform/keyboard platform/skin"},
    {"acquire/ui",         "acquire services resources settings records imagestore platform/ui platform/dib "
                           "platform/geometry platform/devices platform/xray platform/video "
                           "platform/cambutton platform/scan"},
    {"editor/ui",          "editor services resources settings records imagestore platform/ui platform/dib "
                           "platform/geometry platform/skin"},
    // The composition root and the main frame: everything but the tests.
    {"app",                "browser/ui acquire/ui editor/ui browser acquire editor comm services resources "
                           "settings records imagestore platform/dib platform/geometry platform/db "
                           "platform/profile platform/devices platform/ui platform/skin platform/xray "
                           "platform/xraycorr platform/video platform/cambutton platform/scan "
                           "platform/keyboard"},
    // Programs beside the workstation.
    {"tools/readtif",      "platform/dib platform/fileio"},
    {"tools/mkdb",         "platform/db"},
    // Tests and benchmarks reach whatever they test.
    {"tests",              "*"},
    {"bench",              "*"},
};

// Headers of outside libraries (by the start of their name in an #include <...>) and the folders
// that wrap them; no other folder may include them. A folder written "name:cpp" may include them
// in its .cpp files only, so that the library does not leak to the users of its headers.
struct LibraryRule {
    std::string_view header;  // a header name, or a leading part ending in '/'
    std::string_view folders; // separated by blanks
};

inline constexpr std::string_view kQtFolders = "app browser/ui acquire/ui editor/ui platform/ui resources tests bench";

inline constexpr LibraryRule kWrappedLibraries[] = {
    {"sqlite3.h",        "platform/db tests bench"},
    {"dcmtk/",           "imagestore:cpp comm tests bench"},
    {"jpeglib.h",        "platform/dib tests bench"},
    {"jerror.h",         "platform/dib tests bench"},
    {"gif_lib.h",        "platform/dib tests bench"},
    {"tiffio.h",         "platform/dib platform/scan tools/readtif tests bench"},
    {"tiff.h",           "platform/dib platform/scan tools/readtif tests bench"},
    {"sane/",            "platform/scan tests"},
    {"libv4l2.h",        "platform/video tests"},
    {"libv4lconvert.h",  "platform/video tests"},
    {"libv4l-plugin.h",  "platform/video tests"},
    {"linux/",           "platform/video platform/cambutton tests"},
    {"gtest/",           "tests"},
    {"gmock/",           "tests"},
    {"benchmark/",       "bench"},
};
// clang-format on

} // namespace layers
