/*
 * Checks every #include line of one source file against the tables of LayerTable.h. CheckFile
 * gives a file its folder with FolderOf, then sends angle-bracket includes to LibraryReason (Qt
 * headers and wrapped libraries) and quoted ones through existence checks and MayInclude. The
 * table's blank-separated lists are split by Words each time they are read. TableErrors checks the
 * table itself: every folder a row names must have a row of its own.
 */
#include "LayerCheck.h"

#include "LayerTable.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace layers {
namespace {

// Splits on any whitespace; empty text gives an empty list.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Null when the folder has no row.
const FolderRule* RuleOf(const std::string& folder) {
    for (const FolderRule& rule : kAllowedIncludes)
        if (rule.folder == folder)
            return &rule;
    return nullptr;
}

bool MayInclude(const std::string& from, const std::string& to) {
    // A folder may include its own headers; this holds before its row is even looked up.
    if (from == to)
        return true;
    const FolderRule* rule = RuleOf(from);
    if (!rule)
        return false;
    const auto allowed = Words(rule->mayInclude);
    // "*" in a row allows every folder.
    return std::find(allowed.begin(), allowed.end(), "*") != allowed.end() ||
           std::find(allowed.begin(), allowed.end(), to) != allowed.end();
}

// "QWidget" matches through the capital, "QtEndian" and "QtWidgets/QWidget" through 't'; a name
// such as "Quux" does not match.
bool IsQtHeader(const std::string& name) {
    // <QWidget>, <QtEndian>, <QtWidgets/QWidget>: Qt's headers begin with Q and a capital or "Qt".
    return name.size() >= 2 && name[0] == 'Q' && ((name[1] >= 'A' && name[1] <= 'Z') || name[1] == 't');
}

bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The reason `name` (an #include <...>) may not stand in `path`, or empty when it may.
std::string LibraryReason(const std::string& path, const std::string& folder, const std::string& name) {
    // Qt is handled apart from kWrappedLibraries, through the folder list kQtFolders.
    if (IsQtHeader(name)) {
        const auto folders = Words(kQtFolders);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            return "Qt header outside the widget folders (" + std::string(kQtFolders) + ")";
        return {};
    }
    for (const LibraryRule& rule : kWrappedLibraries) {
        const std::string header(rule.header);
        // A header ending in '/' matches as a prefix ("dcmtk/" matches "dcmtk/dcmdata/dctk.h");
        // any other must match exactly.
        const bool matches = header.back() == '/' ? name.rfind(header, 0) == 0 : name == header;
        if (!matches)
            continue;
        // Only the first matching rule decides; later rules are not looked at.
        for (const std::string& entry : Words(rule.folders)) {
            if (entry == folder)
                return {};
            // With "imagestore:cpp", "imagestore/R.cpp" passes and "imagestore/R.h" gets this
            // reason.
            if (entry == folder + ":cpp")
                return EndsWith(path, ".cpp") ? std::string()
                                              : header + " only in the .cpp files of " + folder;
        }
        // The library matched, but the file's folder is not among its wrappers.
        return header + " is wrapped by " + std::string(rule.folders) + " only";
    }
    // Headers no rule names, such as the standard ones, are allowed anywhere.
    return {};
}

} // namespace

std::string FolderOf(const std::string& path) {
    std::string best;
    for (const FolderRule& rule : kAllowedIncludes) {
        const std::string folder(rule.folder);
        // The trailing "/" keeps "browserx/Y.cpp" out of browser; the longest match wins, so
        // "browser/ui/X.cpp" goes to browser/ui rather than browser.
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size())
            best = folder;
    }
    return best;
}

std::vector<Violation> CheckFile(const std::string& path, const std::string& text,
                                 const std::function<bool(const std::string&)>& exists) {
    // Captures the delimiter and the name; blanks before and after '#' are allowed, as in "#
    // include".
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Violation> found;
    const std::string folder = FolderOf(path);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, kInclude))
            continue;
        const bool quoted = match[1] == "\"";
        const std::string name = match[2];
        const std::string written = quoted ? "\"" + name + "\"" : "<" + name + ">";
        auto report = [&](std::string reason) {
            found.push_back({path, number, written, std::move(reason)});
        };
        // A file outside every folder is reported once, at its first include, and its remaining
        // lines are skipped.
        if (folder.empty()) {
            report("the file's folder has no row in tests/layers/LayerTable.h");
            break;
        }
        if (!quoted) {
            if (std::string reason = LibraryReason(path, folder, name); !reason.empty())
                report(std::move(reason));
            continue;
        }
        const auto slash = path.rfind('/');
        const std::string besides = slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
        // Only a bare name is looked up beside the file, as "tests/app/" + "beside.h"; a name
        // containing '/' must be found from the project root.
        if (name.find('/') == std::string::npos && exists(besides))
            continue; // a header beside the file (tests keep their helpers so)
        if (!exists(name)) {
            report("names no file from the project root");
            continue;
        }
        // The included file's own folder decides, by the same longest-prefix rule as the including
        // file.
        const std::string target = FolderOf(name);
        if (target.empty())
            report("the included folder has no row in tests/layers/LayerTable.h");
        else if (!MayInclude(folder, target))
            report(folder + " may not include " + target);
    }
    return found;
}

std::vector<std::string> TableErrors() {
    std::vector<std::string> errors;
    for (const FolderRule& rule : kAllowedIncludes)
        for (const std::string& target : Words(rule.mayInclude))
            if (target != "*" && !RuleOf(target))
                errors.push_back(std::string(rule.folder) + " -> " + target);
    for (const LibraryRule& rule : kWrappedLibraries)
        for (std::string folder : Words(rule.folders)) {
            // "imagestore:cpp" is checked as imagestore; ":cpp" is four characters.
            if (EndsWith(folder, ":cpp"))
                folder.resize(folder.size() - 4);
            if (!RuleOf(folder))
                errors.push_back(std::string(rule.header) + " -> " + folder);
        }
    for (const std::string& folder : Words(kQtFolders))
        if (!RuleOf(folder))
            errors.push_back("Qt -> " + folder);
    return errors;
}

} // namespace layers
