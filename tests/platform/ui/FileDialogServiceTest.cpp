/*
 * Tests the splitting of '|'-separated filter strings into labelled pattern lists and their Qt
 * name-filter form. It also checks how a default suffix is taken from a pattern, and that
 * RunFileDialog puts the working directory back after the installed dialog service changes it.
 */
#include "platform/ui/FileDialogService.h"

#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(FileFilter, SplitsTheOpenPictureFilter) {
    const std::string filter =
        "图象文件|*.bmp; *.dib; *.gif; *.jpg; *.jpe; *.jpeg; *.pcx; *.tga; *.tif; *.tiff|位图文件 "
        "(*.bmp;*.dib)|"
        "*.bmp; *.dib|GIF文件 (*.gif)|*.gif|JPEG文件 (*.jpg;*.jpe;*.jpeg)|*.jpg; *.jpe; *.jpeg|PCX文件 "
        "(*.pcx)|"
        "*.pcx|TGA文件 (*.tga)|*.tga|TIFF文件 (*.tif;*.tiff)|*.tif; *.tiff|All Files (*.*)|*.*||";
    const auto entries = ParseFileFilter(filter);
    // The closing "||" ends the list, so 8 label and pattern pairs come back with no empty entry
    // after them.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].label, "图象文件");
    // Patterns are split at ';' with the spaces after it dropped, so "*.tiff" is the tenth
    // pattern.
    EXPECT_EQ(entries[0].patterns.size(), 10u);
    EXPECT_EQ(entries[0].patterns[9], "*.tiff");
    EXPECT_EQ(entries[7].label, "All Files (*.*)");
    const auto qt = ToQtNameFilters(entries);
    // The whole label is kept, even when it already lists patterns, and the patterns follow in
    // parentheses separated by spaces.
    EXPECT_EQ(qt[1], "位图文件 (*.bmp;*.dib) (*.bmp *.dib)");
    EXPECT_EQ(qt[7], "All Files (*.*) (*.*)");
}

TEST(FileFilter, SingleBarEndAndEmptyText) {
    const auto entries =
        ParseFileFilter("Bit Map (*.bmp)|*.bmp; *.dib|JPEG Format (*.jpg)|*.jpg; *.jpe; *.jpeg|");
    // A single trailing bar also ends the list, and empty text gives no entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.jpg", "*.jpe", "*.jpeg"}));
    EXPECT_TRUE(ParseFileFilter("").empty());
    // A leading "*." or "." is dropped, and a bare suffix is returned as it is.
    EXPECT_EQ(DefaultSuffixOf("*.bmp"), "bmp");
    EXPECT_EQ(DefaultSuffixOf(".jpg"), "jpg");
    EXPECT_EQ(DefaultSuffixOf("tif"), "tif");
}

namespace {

// A dialog that wanders into another folder before it answers, as a user browsing would.
class WanderingDialog : public FileDialogService {
public:
    explicit WanderingDialog(std::filesystem::path elsewhere) : elsewhere_(std::move(elsewhere)) {}
    // Records the request, moves the process into another folder, and answers with a name only for
    // a save request.
    std::optional<std::string> Run(const FileDialogRequest& request) override {
        last = request;
        std::filesystem::current_path(elsewhere_);
        return request.save ? std::optional<std::string>("out.bmp") : std::nullopt;
    }
    FileDialogRequest last;

private:
    std::filesystem::path elsewhere_;
};

} // namespace

using FileDialogFolder = testsupport::ScratchDirTest;

TEST_F(FileDialogFolder, WorkingDirectoryIsRestoredWhateverTheResult) {
    std::filesystem::create_directory(dir_ / "elsewhere");
    auto dialog = std::make_unique<WanderingDialog>(dir_ / "elsewhere");
    auto* seen = dialog.get();
    // The scope takes ownership of the dialog, so seen stays valid only while scope lives.
    ScopedFileDialogService scope(std::move(dialog));

    // Whether the dialog answers nothing or a name, the folder must be dir_ again afterwards.
    EXPECT_EQ(RunFileDialog({false, "*.bmp", "", "All|*.*||", false}), std::nullopt);
    EXPECT_EQ(std::filesystem::current_path(), dir_);
    EXPECT_EQ(RunFileDialog({true, "*.bmp", "", "All|*.*||", true}), "out.bmp");
    EXPECT_EQ(std::filesystem::current_path(), dir_);
    EXPECT_TRUE(seen->last.confirmOverwrite);
}
