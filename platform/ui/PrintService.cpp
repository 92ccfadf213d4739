/*
 * Sends one-page print jobs to the installed PrintService, or to QtPrintService when none is
 * installed, and implements both services. Each service starts a QPainter on its device and works
 * out the page with PageOf. It then hands the painter and page to the caller's drawer and reports
 * the result of ending the painter. PdfPrintService skips the dialog and writes to a fixed A4
 * file, recording every call in its shared Log.
 */
#include "platform/ui/PrintService.h"

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace ui {
namespace {

// Both values describe the printable area inside the margins; the pixel rectangle is moved to (0,
// 0) because the painter's origin is that area's top-left corner. Example: A4 with 10 mm margins
// is 190 by 277 mm, about 2244 by 3272 pixels at 300 dots an inch.
PrintPage PageOf(const QPageLayout& layout, int resolution) {
    const QRect pixels = layout.paintRectPixels(resolution);
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    return {QRect(QPoint(0, 0), pixels.size()), mm.width(), mm.height()};
}

} // namespace

bool PrintOnePage(const std::string& jobName, const PageDrawer& drawPage) {
    // With no installed service, the built-in QtPrintService is made on first use.
    return ReplaceableService<PrintService>::Current<QtPrintService>().PrintOnePage(jobName, drawPage);
}

std::unique_ptr<PrintService> SetPrintService(std::unique_ptr<PrintService> service) {
    return ReplaceableService<PrintService>::Set(std::move(service));
}

bool QtPrintService::PrintOnePage(const std::string& jobName, const PageDrawer& drawPage) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // These options trim the dialog down to the one-page job that PrintService promises.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // A cancelled dialog returns before any job starts, so nothing is printed.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printer.setDocName(QString::fromStdString(jobName));
    QPainter painter;
    if (!painter.begin(&printer))
        return false; // the job did not start
    // An empty drawer still starts and ends the job, giving a blank page.
    if (drawPage)
        drawPage(painter, PageOf(printer.pageLayout(), printer.resolution()));
    return painter.end();
}

PdfPrintService::PdfPrintService(std::string path, bool confirm)
    : path_(std::move(path)), confirm_(confirm), log_(std::make_shared<Log>()) {}

bool PdfPrintService::PrintOnePage(const std::string& jobName, const PageDrawer& drawPage) {
    // The dialog is counted even when it is answered with Cancel.
    ++log_->dialogs;
    if (!confirm_)
        return false;
    QPdfWriter writer(QString::fromStdString(path_));
    writer.setTitle(QString::fromStdString(jobName));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // The job name and page are logged only once the painter has started, and the page count rises
    // only after drawing.
    log_->jobName = jobName;
    log_->page = PageOf(writer.pageLayout(), writer.resolution());
    if (drawPage)
        drawPage(painter, log_->page);
    ++log_->pages;
    return painter.end();
}

} // namespace ui
