#pragma once
// The main window: menu, toolbar of six buttons, status bar, and a client area split into the
// patient pane (left, 245 pixels wide) and the picture view. Title, menu and toolbar texts come from
// the interface texts once, at creation. Commands arrive by id at OnCommand; the handlers of other
// parts of the shell are registered with SetCommandHandler. The frame is the FrameServices of every
// pane, view and dialog; the composition root plugs the panes in with SetPanes before Create.

#include "app/FramePanes.h"
#include "services/FrameServices.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <string>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

class CMainFrame : public QMainWindow, public FrameServices {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The factories of the patient pane, the picture view and the Teeth Location dialog; called
    // by Create. Without them the frame makes empty placeholders.
    void SetPanes(FramePanes panes) { m_panes = std::move(panes); }

    // The frame's creation: client area (texts, splitter, panes), toolbar, status bar, docking, the
    // hidden Teeth Location dialog, the menu states. False when a part cannot be made.
    bool Create();

    // FrameServices.
    void SetStatusText(const std::string& text) override;
    void UpdateMenuStates() override;
    void CheckMenuItem(int command, bool checked) override;
    PatientPaneService* PatientPane() override { return m_patientPaneService; }
    PictureViewService* PictureView() override { return m_viewService; }
    TeethLocationService* TeethLocation() override { return m_teethService; }

    // Runs a command as a menu item, toolbar button or accelerator would. An exception from its
    // handler is reported (standard error and a message box) and goes no further.
    void OnCommand(int id);
    void SetCommandHandler(int id, std::function<void()> handler);

    // Where UpdateMenuStates learns whether a patient is current (by default: g_curPatient holds
    // one). Whether an X-ray acquisition runs it asks the picture view (none plugged in: never).
    void SetPatientStateProbe(std::function<bool()> probe) { m_patientProbe = std::move(probe); }

    // Gives both panes their first update (after New and Open of the document).
    void OnInitialUpdatePanes();
    void SetInitialUpdateHandler(std::function<void()> handler) { m_initialUpdate = std::move(handler); }

    // Restores the window when minimised and brings it, or its open modal dialog, to the front.
    void BringToFront();

    // The menu item of a command (null when the menu has none).
    QAction* MenuAction(int id) const;
    QAction* ToolbarAction(int position) const;
    QToolBar* ToolBar() const { return m_toolBar; }
    QSplitter* Splitter() const { return m_splitter; }
    QDialog* TeethDialog() const { return m_teethDlg; }

    // The main window of the process, or null.
    static CMainFrame* GetMainFrame();

    QWidget* m_view = nullptr;        // pane (0, 1), owned by the splitter
    QWidget* m_patientPane = nullptr; // pane (0, 0), owned by the splitter
    QDialog* m_teethDlg = nullptr;    // modeless, owned by the frame

signals:
    // The window was closed (Exit, the close box, Alt+F4): the message loop ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    void BuildMenu();
    void LoadMenuTexts();
    bool OnCreateClient();
    void SizePanes();
    bool CreateToolBar();
    bool CreateStatusBar();
    void CreateAccelerators();
    void OnDestroy();
    void DispatchCommand(int id);
    void MoveToPane(bool forward);
    void ShowIdleText();

    QWidget* CreatePatientPane();
    QWidget* CreatePictureView();
    QDialog* CreateTeethLocationDlg();

    QToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    std::map<int, QAction*> m_menuActions;
    std::vector<QMenu*> m_popups;
    std::vector<QAction*> m_toolbarActions;
    std::map<int, std::function<void()>> m_handlers;
    std::function<bool()> m_patientProbe;
    std::function<void()> m_initialUpdate;
    FramePanes m_panes;
    PatientPaneService* m_patientPaneService = nullptr;
    PictureViewService* m_viewService = nullptr;
    TeethLocationService* m_teethService = nullptr;
};
