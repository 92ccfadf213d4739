#pragma once
// The scanner's own dialogs, built from what the scanner layer reports: the choice among the
// scanners found (Select Scanner) and the setup of the open scanner from its option descriptors
// (Set up & Scan). Options are applied to the scanner as they are changed; an option whose change
// alters others has the whole form rebuilt from the scanner's answer, scrolled where it was. The
// wheel scrolls the form; only a field that has the focus takes it.

#include "platform/scan/ScanTypes.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QFormLayout;
class QListWidget;
class QScrollArea;
class ScanSession;

class ScannerSelectDlg final : public QDialog {
    Q_OBJECT
public:
    ScannerSelectDlg(QWidget* owner, std::vector<ScanDeviceInfo> scanners, const std::string& current);

    // The scanner chosen with OK; none after Cancel.
    std::optional<std::string> Chosen() const { return m_chosen; }
    QListWidget* List() const { return m_list; }

    void accept() override;

    // "Vendor Model (name)", or the name alone when the scanner gives no vendor and model.
    static QString ScannerText(const ScanDeviceInfo& scanner);

private:
    std::vector<ScanDeviceInfo> m_scanners;
    QListWidget* m_list = nullptr;
    std::optional<std::string> m_chosen;
};

class ScannerSetupDlg final : public QDialog {
    Q_OBJECT
public:
    ScannerSetupDlg(QWidget* owner, ScanSession& session);

    // The field of the option named `name`, or null (for tests).
    QWidget* Field(const std::string& name) const;
    // The options as the form last read them.
    const std::vector<ScanOption>& Options() const { return m_options; }

private:
    // Reads the options afresh and builds the form from them.
    void Rebuild();
    void FitWidthToForm();
    void Set(const ScanOption& option, const ScanOptionValue& value);
    void Press(const ScanOption& option);

    ScanSession& m_session;
    std::vector<ScanOption> m_options;
    QScrollArea* m_scroll = nullptr;
    QObject* m_wheelFilter = nullptr; // keeps the wheel off fields that do not have the focus
    std::vector<std::pair<std::string, QWidget*>> m_fields;
    bool m_rebuildPending = false;
};
