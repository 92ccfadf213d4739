// The build keeps its layers: every #include of every tracked source against the one table of
// allowed folder pairs and wrapped libraries (LayerTable.h).

#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The project root, a macro given at compile time; every source path is taken relative to it.
const fs::path kRoot = ORVEX_SOURCE_DIR;

std::string Read(const fs::path& path) {
    // Binary mode keeps the bytes unchanged; a file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tracked C++ sources, relative to the project root; without git, every source outside the
// build folders.
std::vector<std::string> Sources() {
    std::vector<std::string> files;
    // -z ends each name with a NUL, so names with blanks or newlines come through whole; git's
    // errors are discarded.
    const std::string command = "git -C '" + kRoot.string() + "' ls-files -z -- '*.cpp' '*.h' 2>/dev/null";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        std::string name;
        for (int c; (c = std::fgetc(pipe)) != EOF;) {
            // Characters are collected up to each NUL, which ends one name.
            if (c != '\0') {
                name += static_cast<char>(c);
                continue;
            }
            // Tracked files that no longer exist on disk are skipped.
            if (fs::is_regular_file(kRoot / name))
                files.push_back(name);
            name.clear();
        }
        // The git list is used only if git succeeded and listed something; otherwise the tree is
        // walked instead.
        if (::pclose(pipe) == 0 && !files.empty())
            return files;
        files.clear();
    }
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        const std::string leaf = it->path().filename().string();
        // "build" folders and hidden ones such as .git are skipped without descending into them.
        if (it->is_directory() && (leaf == "build" || leaf.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (it->is_regular_file() && (extension == ".cpp" || extension == ".h"))
            files.push_back(fs::relative(it->path(), kRoot).string());
    }
    return files;
}

// One line per violation, as file:line: include: reason.
std::string Describe(const std::vector<layers::Violation>& violations) {
    std::string text;
    for (const auto& v : violations)
        text += v.file + ":" + std::to_string(v.line) + ": " + v.include + ": " + v.reason + "\n";
    return text;
}

} // namespace

// A table row naming a folder without its own row would make its rule impossible to check.
TEST(LayerCheck, TheTableNamesOnlyItsOwnFolders) {
    const auto errors = layers::TableErrors();
    std::string text;
    for (const auto& e : errors)
        text += e + "\n";
    EXPECT_TRUE(errors.empty()) << text;
}

TEST(LayerCheck, EveryIncludeOfTheTreeKeepsTheLayers) {
    const auto files = Sources();
    // Fewer than 101 sources means the root was wrong, so an empty pass is not taken for success.
    ASSERT_GT(files.size(), 100u) << "the sources of " << kRoot << " were not found";
    std::vector<layers::Violation> all;
    for (const std::string& file : files) {
        // Existence is judged on disk, relative to the project root.
        const auto found = layers::CheckFile(
            file, Read(kRoot / file), [](const std::string& p) { return fs::is_regular_file(kRoot / p); });
        all.insert(all.end(), found.begin(), found.end());
    }
    EXPECT_TRUE(all.empty()) << "Includes outside tests/layers/LayerTable.h:\n" << Describe(all);
}

struct IncludeCase {
    const char* name;
    const char* file;
    const char* include; // the line as written
    bool allowed;
};

class LayerRules : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(LayerRules, OneInclude) {
    const IncludeCase& c = GetParam();
    // Every quoted path names a file, except "missing/..."; a header beside the file exists only
    // for "beside.h".
    const auto exists = [&](const std::string& p) {
        // The only bare name that exists is "beside.h"; excluding "/nothere.h" makes the beside
        // lookup "browser/nothere.h" fail, so not_from_the_root reaches the root check and fails
        // there too.
        return !p.starts_with("missing/") && (p.find('/') != std::string::npos || p == "beside.h") &&
               !p.ends_with("/nothere.h");
    };
    const auto found = layers::CheckFile(c.file, std::string("// a source\n") + c.include + "\n", exists);
    // A case is allowed exactly when the file has no violation.
    EXPECT_EQ(found.empty(), c.allowed) << Describe(found);
    if (!found.empty()) {
        EXPECT_EQ(found[0].line, 2);
    }
}

// Each case's name becomes its test name, so a failure names the rule it broke.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerRules,
    ::testing::Values(
        // Downward is allowed, upward and sideways not.
        IncludeCase{"records_uses_db_layer", "records/X.cpp", "#include \"platform/db/Connection.h\"", true},
        IncludeCase{"acquire_uses_settings", "acquire/X.cpp", "#include \"settings/Settings.h\"", true},
        IncludeCase{"acquire_reaches_comm", "acquire/X.cpp", "#include \"comm/DcmCommManager.h\"", false},
        IncludeCase{"acquire_reaches_app", "acquire/X.cpp", "#include \"app/Settings.h\"", false},
        IncludeCase{"browser_ui_reaches_app", "browser/ui/View.cpp", "#include \"app/CMainFrame.h\"", false},
        IncludeCase{"browser_ui_uses_services", "browser/ui/View.cpp",
                    "#include \"services/FrameServices.h\"", true},
        IncludeCase{"browser_ui_reaches_editor_ui", "browser/ui/View.cpp",
                    "#include \"editor/ui/CEditPicDlg.h\"", false},
        IncludeCase{"controller_reaches_its_widgets", "browser/Ctl.cpp", "#include \"browser/ui/View.h\"",
                    false},
        IncludeCase{"records_reaches_services", "records/X.cpp", "#include \"services/FrameServices.h\"",
                    false},
        IncludeCase{"platform_reaches_records", "platform/dib/X.cpp", "#include \"records/ImageRecord.h\"",
                    false},
        IncludeCase{"app_composes_widgets", "app/CDiComApp.cpp", "#include \"browser/ui/View.h\"", true},
        IncludeCase{"tests_reach_everything", "tests/app/T.cpp", "#include \"app/CMainFrame.h\"", true},
        IncludeCase{"own_folder", "editor/X.cpp", "#  include \"editor/Y.h\"", true},
        // Headers from the project root only; a header beside the file is fine.
        IncludeCase{"beside_the_file", "tests/app/T.cpp", "#include \"beside.h\"", true},
        IncludeCase{"not_from_the_root", "browser/X.cpp", "#include \"nothere.h\"", false},
        IncludeCase{"missing_file", "browser/X.cpp", "#include \"missing/Y.h\"", false},
        IncludeCase{"unknown_folder_included", "browser/X.cpp", "#include \"gadgets/Y.h\"", false},
        IncludeCase{"file_in_unknown_folder", "gadgets/X.cpp", "#include <vector>", false},
        // Wrapped libraries stay in their wrappers.
        IncludeCase{"sqlite_in_db_layer", "platform/db/Connection.cpp", "#include <sqlite3.h>", true},
        IncludeCase{"sqlite_in_records", "records/PatientDb.cpp", "#include <sqlite3.h>", false},
        IncludeCase{"dcmtk_in_imagestore_source", "imagestore/R.cpp", "#include <dcmtk/dcmdata/dctk.h>",
                    true},
        IncludeCase{"dcmtk_in_imagestore_header", "imagestore/R.h", "#include <dcmtk/dcmdata/dctk.h>", false},
        IncludeCase{"dcmtk_in_comm_header", "comm/C.h", "#include <dcmtk/dcmnet/assoc.h>", true},
        IncludeCase{"dcmtk_in_browser", "browser/X.cpp", "#include <dcmtk/dcmdata/dctk.h>", false},
        IncludeCase{"sane_in_acquire", "acquire/X.cpp", "#include <sane/sane.h>", false},
        IncludeCase{"v4l_in_video_layer", "platform/video/V.cpp", "#include <libv4l2.h>", true},
        // Qt only in the widget folders.
        IncludeCase{"qt_in_browser_ui", "browser/ui/View.h", "#include <QWidget>", true},
        IncludeCase{"qt_in_browser_core", "browser/Ctl.h", "#include <QWidget>", false},
        IncludeCase{"qt_module_path_in_records", "records/X.cpp", "#include <QtCore/QString>", false},
        IncludeCase{"qt_in_services", "services/FrameServices.h", "#include <QString>", false},
        IncludeCase{"qt_in_platform_ui", "platform/ui/Box.cpp", "#include <QMessageBox>", true},
        IncludeCase{"qt_in_resources", "resources/Resources.h", "#include <QString>", true},
        IncludeCase{"standard_header_anywhere", "platform/profile/P.cpp", "#include <string_view>", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerCheck, FolderIsTheLongestRowThePathStartsWith) {
    EXPECT_EQ(layers::FolderOf("browser/ui/CDiComView.cpp"), "browser/ui");
    EXPECT_EQ(layers::FolderOf("browser/SeriesLayout.cpp"), "browser");
    EXPECT_EQ(layers::FolderOf("browserx/Y.cpp"), "");
    // The table has no row below tests, so every test file belongs to tests.
    EXPECT_EQ(layers::FolderOf("tests/platform/dib/DibTest.cpp"), "tests");
    EXPECT_EQ(layers::FolderOf("main.cpp"), "");
}
