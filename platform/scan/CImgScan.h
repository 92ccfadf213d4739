#pragma once
// The image-scan control as the Scan For Images dialog drives it: the properties and methods of
// its dispatch table, by the names the dialog uses. A successful StartScan leaves a TIFF file at
// the scan file. The scanner's own dialogs (selection, setup, parameters) are supplied by the
// user-interface layer as handlers; without a handler that step is skipped.
//
// dispatch id: 1 SetScanFile, 6/9/14 SetProperty6/9/14, 16 SetShowSetup, 100 OpenScanSession,
// 102 StartScan, 103 CloseScanSession, 104 IsScannerAvailable, 105 SelectScanner,
// 112 ShowScannerParameters.

#include "platform/scan/ScanBackend.h"
#include "platform/scan/ScanTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CImgScan {
public:
    // The scanner to use among those listed, given the current one; none when cancelled.
    using SelectHandler = std::function<std::optional<std::string>(
        const std::vector<ScanDeviceInfo>& scanners, const std::string& current)>;
    // Shows the options of the open scanner for editing; false when the user cancelled.
    using OptionsHandler = std::function<bool(ScanSession& session)>;
    // Told of every property and method call as it comes, by name with its value
    // ("SetProperty14 2", "SetScanFile ./scan_t.tif", "StartScan"), for diagnostics and tests. It
    // runs on the calling thread.
    using CallObserver = std::function<void(const std::string& call)>;

    // `selectedScanner` is the scanner chosen earlier (empty: the first one listed).
    explicit CImgScan(std::unique_ptr<ScanBackend> backend, std::string selectedScanner = {});
    ~CImgScan();
    CImgScan(const CImgScan&) = delete;
    CImgScan& operator=(const CImgScan&) = delete;

    // Properties.
    void SetScanFile(const std::string& path);
    void SetProperty6(std::int32_t value);
    void SetProperty9(std::int32_t value);
    void SetProperty14(std::int32_t value);
    void SetShowSetup(bool show);

    // Methods; each returns a ScanResultCode.
    std::int32_t OpenScanSession();
    // Scans into the scan file: first the setup handler when the setup is to be shown, then the
    // scan. The file is replaced only by a whole new picture.
    std::int32_t StartScan();
    std::int32_t CloseScanSession();
    bool IsScannerAvailable();
    std::int32_t SelectScanner();
    std::int32_t ShowScannerParameters();

    void SetSelectHandler(SelectHandler handler) { m_select = std::move(handler); }
    void SetSetupHandler(OptionsHandler handler) { m_setup = std::move(handler); }
    void SetParametersHandler(OptionsHandler handler) { m_parameters = std::move(handler); }
    void SetCallObserver(CallObserver observer) { m_observer = std::move(observer); }

    // State, for the dialogs and the tests. The properties 6, 9 and 14 are kept as set; no
    // backend gives them a meaning.
    const std::string& ScanFile() const { return m_scanFile; }
    std::int32_t Property6() const { return m_property6; }
    std::int32_t Property9() const { return m_property9; }
    std::int32_t Property14() const { return m_property14; }
    bool ShowSetup() const { return m_showSetup; }
    bool SessionOpen() const { return m_session != nullptr; }
    // The scanner chosen through SelectScanner (empty: the first one listed), for the caller to
    // keep for the next control.
    const std::string& SelectedScanner() const { return m_selected; }

private:
    std::unique_ptr<ScanSession> OpenConfigured();
    void Remember(const ScanSession& session);
    void Report(const std::string& call) const;

    std::unique_ptr<ScanBackend> m_backend;
    std::unique_ptr<ScanSession> m_session;
    std::string m_selected;
    std::string m_scanFile;
    std::int32_t m_property6 = 0;
    std::int32_t m_property9 = 0;
    std::int32_t m_property14 = 0;
    bool m_showSetup = false;
    SelectHandler m_select;
    OptionsHandler m_setup;
    OptionsHandler m_parameters;
    CallObserver m_observer;
    // Options set through the scanner's dialogs, applied again to every new session.
    std::vector<std::pair<std::string, ScanOptionValue>> m_remembered;
};
