#pragma once
// The program's single document. It carries no data: New and Open only reset or set its path and
// title, and saving writes nothing. Plain C++.

#include <string>

class CDiComDoc {
public:
    // New: the document becomes untitled, with no path.
    bool OnNewDocument();
    // Open: the file is opened for reading and closed again without reading anything; false when it
    // cannot be opened, and the document is then unchanged.
    bool OnOpenDocument(const std::string& path);
    // Save: the document has no content, so no file is written or truncated.
    bool OnSaveDocument() const { return true; }

    void SetPathName(const std::string& path);
    const std::string& GetPathName() const { return m_pathName; }
    const std::string& GetTitle() const { return m_title; }

private:
    std::string m_pathName;
    std::string m_title;
};
