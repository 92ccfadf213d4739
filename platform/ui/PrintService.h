#pragma once
// Printing behind a replaceable service, so that tests print without a printer: the program asks
// for a one-page job and draws its page; the service asks the user for the printer, runs the job
// and ends it. The built-in service uses the system's print dialog and printer (QtPrintService);
// PdfPrintService writes the job into a PDF file instead. User-interface thread only.

#include "platform/ui/ReplaceableService.h"

#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QPainter;

namespace ui {

// The page being drawn: the painter's units are device pixels, the origin the top-left corner of
// the printable area.
struct PrintPage {
    QRect pixels;         // the printable area, from (0, 0)
    double widthMm = 0.0; // its size in millimetres
    double heightMm = 0.0;
};

using PageDrawer = std::function<void(QPainter& painter, const PrintPage& page)>;

class PrintService {
public:
    virtual ~PrintService() = default;
    // Asks for the printer (the print dialog with its defaults: all pages, no page numbers, no
    // selection, no printing to a file); when that is confirmed, starts a job named `jobName`,
    // draws its one page with `drawPage` and ends the job. False when the user cancelled or the
    // job did not start: nothing is printed then.
    virtual bool PrintOnePage(const std::string& jobName, const PageDrawer& drawPage) = 0;
};

// Prints through the current service.
bool PrintOnePage(const std::string& jobName, const PageDrawer& drawPage);

// Installs a service and returns the previous one (null: the built-in one); null restores it.
std::unique_ptr<PrintService> SetPrintService(std::unique_ptr<PrintService> service);

using ScopedPrintService = ScopedService<PrintService>;

// The system's print dialog, owned by the active window, and its printer.
class QtPrintService : public PrintService {
public:
    bool PrintOnePage(const std::string& jobName, const PageDrawer& drawPage) override;
};

// Writes every job into one PDF file (A4 at 300 dots an inch), replacing it; the print dialog is
// answered with OK, or with Cancel when `confirm` is false.
class PdfPrintService : public PrintService {
public:
    explicit PdfPrintService(std::string path, bool confirm = true);
    bool PrintOnePage(const std::string& jobName, const PageDrawer& drawPage) override;

    // What the jobs asked for, shared so that a test keeps it after handing the service over.
    struct Log {
        int dialogs = 0;     // print dialogs shown
        int pages = 0;       // pages printed
        std::string jobName; // of the last job
        PrintPage page;      // of the last page
    };
    std::shared_ptr<Log> log() const { return log_; }

private:
    std::string path_;
    bool confirm_;
    std::shared_ptr<Log> log_;
};

} // namespace ui
