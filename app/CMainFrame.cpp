#include "app/CMainFrame.h"

#include "app/MainFrameLayout.h"
#include "app/MenuStates.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Guarded.h"
#include "records/PatientContext.h"
#include "resources/Resources.h"
#include "services/CommandIds.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

CMainFrame* g_mainFrame = nullptr;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The framework's idle text of the message pane.
const char* const kIdleText = "Ready";

// The idle text comes back whenever a menu closes. Qt's menus clear the message pane as they close
// (an empty status tip, sent after aboutToHide); an empty tip that arrives when no menu is open any
// more is that closing, and shows the idle text in its place. An empty prompt of a highlighted item
// arrives while its menu is open and still empties the pane.
class IdleTextWhenMenusClose : public QObject {
public:
    explicit IdleTextWhenMenusClose(QMainWindow* frame) : QObject(frame), m_frame(frame) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_frame || event->type() != QEvent::StatusTip)
            return false;
        if (!static_cast<QStatusTipEvent*>(event)->tip().isEmpty() || QApplication::activePopupWidget())
            return false;
        m_frame->statusBar()->showMessage(QString::fromLatin1(kIdleText));
        return true;
    }

private:
    QMainWindow* m_frame;
};

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    if (!g_mainFrame)
        g_mainFrame = this;
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(QIcon(IconResource(cmd::kMainResource)));
    // A patient is current when the context holds one (PatientID not 0).
    m_patientProbe = [] { return g_curPatient.GetPatient().PatientID != 0; };
    BuildMenu();
}

CMainFrame::~CMainFrame() {
    OnDestroy();
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

CMainFrame* CMainFrame::GetMainFrame() {
    return g_mainFrame;
}

void CMainFrame::BuildMenu() {
    // Resource 128 as the template holds it; LoadMenuTexts retitles it.
    for (const auto& popupSpec : MainMenuLayout()) {
        QMenu* popup = menuBar()->addMenu(Text(popupSpec.resourceText));
        popup->setObjectName(QStringLiteral("popup%1").arg(m_popups.size()));
        connect(popup, &QMenu::aboutToHide, this, &CMainFrame::ShowIdleText);
        m_popups.push_back(popup);
        for (const auto& item : popupSpec.items) {
            if (item.command == 0) {
                popup->addSeparator();
                continue;
            }
            QAction* action = popup->addAction(Text(item.resourceText));
            ui::SetControlId(action, item.command);
            const int command = item.command;
            connect(action, &QAction::triggered, this, ui::Guarded([this, command] { OnCommand(command); }));
            m_menuActions[command] = action;
        }
    }
    m_menuActions[cmd::kViewToolbar]->setCheckable(true);
    m_menuActions[cmd::kViewStatusBar]->setCheckable(true);
}

bool CMainFrame::Create() {
    if (!OnCreateClient())
        return false;
    if (!CreateToolBar())
        return false;
    if (!CreateStatusBar())
        return false;
    CreateAccelerators();

    m_teethDlg = CreateTeethLocationDlg();
    if (!m_teethDlg)
        return false;
    m_teethDlg->setModal(false);
    m_teethDlg->hide();

    UpdateMenuStates();
    ShowIdleText();
    return true;
}

void CMainFrame::LoadMenuTexts() {
    const std::string language = ReadIniString("Language");
    setWindowTitle(Text(LoadUiText(language, kTitleKey)));
    const auto& layout = MainMenuLayout();
    for (std::size_t i = 0; i < layout.size() && i < m_popups.size(); ++i) {
        // Without its interface text a popup keeps the resource text, so Exit stays reachable.
        // Items keep empty texts.
        m_popups[i]->setTitle(Text(LoadPopupTitle(language, layout[i].key, layout[i].resourceText)));
        for (const auto& item : layout[i].items) {
            if (item.command == 0)
                continue;
            if (QAction* action = MenuAction(item.command))
                action->setText(Text(LoadUiText(language, item.key)));
        }
    }
}

QWidget* CMainFrame::CreatePatientPane() {
    if (m_panes.patientPane) {
        const PluggedPatientPane plugged = m_panes.patientPane(*this);
        m_patientPaneService = plugged.service;
        return plugged.widget;
    }
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("CShowInfo"));
    pane->setFocusPolicy(Qt::StrongFocus);
    return pane;
}

QWidget* CMainFrame::CreatePictureView() {
    if (m_panes.pictureView) {
        const PluggedView plugged = m_panes.pictureView(*this);
        m_viewService = plugged.service;
        return plugged.widget;
    }
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("CDiComView"));
    view->setFocusPolicy(Qt::StrongFocus);
    return view;
}

QDialog* CMainFrame::CreateTeethLocationDlg() {
    if (m_panes.teethLocation) {
        const PluggedTeethDialog plugged = m_panes.teethLocation(*this, this);
        m_teethService = plugged.service;
        return plugged.widget;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("CTeethLocationDlg"));
    return dialog;
}

bool CMainFrame::OnCreateClient() {
    LoadMenuTexts();
    m_splitter = new QSplitter(Qt::Horizontal, this);
    ui::SetControlId(m_splitter, cmd::kSplitterWindow);
    m_splitter->setChildrenCollapsible(false);
    QWidget* patientPane = CreatePatientPane();
    QWidget* view = CreatePictureView();
    if (!patientPane || !view) {
        delete patientPane;
        delete view;
        m_patientPaneService = nullptr;
        m_viewService = nullptr;
        return false;
    }
    m_splitter->addWidget(patientPane);
    m_splitter->addWidget(view);
    // The patient pane keeps its width when the frame changes size; the view takes the rest.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    SizePanes();
    m_view = m_splitter->widget(1);
    m_patientPane = m_splitter->widget(0);
    return true;
}

void CMainFrame::SizePanes() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize full = screen ? screen->geometry().size() : QSize(1024, 768);
    const int right = std::max(0, full.width() - kPatientPaneWidth);
    m_splitter->setSizes({kPatientPaneWidth, right});
    if (QWidget* view = m_splitter->widget(1)) {
        view->resize(right, full.height());
        view->show();
    }
}

bool CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(this);
    ui::SetControlId(m_toolBar, cmd::kToolBarWindow);
    m_toolBar->setMovable(true); // the gripper
    m_toolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_toolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    const std::string language = ReadIniString("Language");
    const auto& layout = MainToolbarLayout();
    for (std::size_t position = 0; position < layout.size(); ++position) {
        const auto& spec = layout[position];
        const QString text = Text(LoadUiText(language, spec.key));
        auto* action = new QAction(QIcon(IconResource(spec.icon)), text, m_toolBar);
        action->setIconText(text);
        ui::SetControlId(action, spec.command);
        const int command = spec.command;
        connect(action, &QAction::triggered, this, ui::Guarded([this, command] { OnCommand(command); }));
        m_toolBar->addAction(action);
        m_toolbarActions.push_back(action);
    }
    // Every button takes the size of button 0 as the toolbar lays it out: a toolbar with text under
    // its images gives all buttons one width, that of the widest text, kept within 30 to 150 pixels
    // (a longer text is clipped by the button, never shortened).
    std::vector<QToolButton*> buttons;
    QSize size;
    for (QAction* action : m_toolbarActions) {
        auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action));
        if (!button)
            return false;
        ui::SetControlId(button, ui::ControlIdOf(action));
        size = size.expandedTo(button->sizeHint());
        buttons.push_back(button);
    }
    size.setWidth(std::clamp(size.width(), kToolbarButtonMinWidth, kToolbarButtonMaxWidth));
    for (QToolButton* button : buttons)
        button->setFixedSize(size);

    QAction* toggle = m_menuActions[cmd::kViewToolbar];
    toggle->setChecked(true);
    connect(m_toolBar, &QToolBar::visibilityChanged, toggle,
            ui::Guarded([this, toggle](bool) { toggle->setChecked(!m_toolBar->isHidden()); }));
    return true;
}

bool CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    ui::SetControlId(bar, cmd::kStatusBarWindow);
    // Pane 0 is the bar's message area; the lock indicators follow it. Their key state is not
    // available to the program here, so they stay in their "off" look (empty).
    for (auto [id, text] : {std::pair{cmd::kIndicatorCaps, "CAPS"}, std::pair{cmd::kIndicatorNum, "NUM"},
                            std::pair{cmd::kIndicatorScroll, "SCRL"}}) {
        auto* indicator = new QLabel(bar);
        ui::SetControlId(indicator, id);
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(QString::fromLatin1(text)) + 8);
        indicator->setProperty("indicatorText", QString::fromLatin1(text));
        bar->addPermanentWidget(indicator);
    }
    installEventFilter(new IdleTextWhenMenusClose(this));
    QAction* toggle = m_menuActions[cmd::kViewStatusBar];
    toggle->setChecked(true);
    return true;
}

void CMainFrame::CreateAccelerators() {
    for (const auto& accelerator : MainAccelerators()) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("accelerator ") + Text(accelerator.keys));
        action->setShortcut(QKeySequence(Text(accelerator.keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = accelerator.command;
        connect(action, &QAction::triggered, this, ui::Guarded([this, command] {
                    // A key whose menu item is grayed does nothing, as the menu item would not.
                    const QAction* item = MenuAction(command);
                    if (item && !item->isEnabled())
                        return;
                    OnCommand(command);
                }));
        addAction(action);
    }
}

void CMainFrame::SetStatusText(const std::string& text) {
    statusBar()->showMessage(Text(text));
    statusBar()->repaint();
}

void CMainFrame::ShowIdleText() {
    statusBar()->showMessage(QString::fromLatin1(kIdleText));
}

void CMainFrame::UpdateMenuStates() {
    const bool patient = m_patientProbe && m_patientProbe();
    const bool acquiring = m_viewService && m_viewService->IsAcquiring();
    for (const auto& state : ComputeMenuStates(patient, acquiring)) {
        if (QAction* action = MenuAction(state.command))
            action->setEnabled(state.enabled);
    }
}

void CMainFrame::CheckMenuItem(int command, bool checked) {
    if (QAction* action = MenuAction(command)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> handler) {
    m_handlers[id] = std::move(handler);
}

void CMainFrame::OnCommand(int id) {
    // The one guard of every command: a handler that throws leaves the program running; the
    // failure is reported and the frame goes on.
    ui::RunGuarded("Command " + std::to_string(id), [this, id] { DispatchCommand(id); });
}

void CMainFrame::DispatchCommand(int id) {
    switch (id) {
    case cmd::kViewToolbar:
        if (m_toolBar)
            m_toolBar->setVisible(m_toolBar->isHidden());
        return;
    case cmd::kViewStatusBar: {
        statusBar()->setVisible(statusBar()->isHidden());
        m_menuActions[cmd::kViewStatusBar]->setChecked(!statusBar()->isHidden());
        return;
    }
    case cmd::kAppExit:
        close();
        return;
    case cmd::kNextPane:
        MoveToPane(true);
        return;
    case cmd::kPrevPane:
        MoveToPane(false);
        return;
    default:
        break;
    }
    const auto handler = m_handlers.find(id);
    // Commands without a handler (print, the edit commands) do nothing.
    if (handler != m_handlers.end() && handler->second)
        handler->second();
}

void CMainFrame::MoveToPane(bool) {
    // With two panes the next and the previous pane are the same: the other one.
    if (!m_patientPane || !m_view)
        return;
    QWidget* focus = QApplication::focusWidget();
    const bool inPatientPane = focus && (focus == m_patientPane || m_patientPane->isAncestorOf(focus));
    (inPatientPane ? m_view : m_patientPane)->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnInitialUpdatePanes() {
    if (m_patientPaneService)
        m_patientPaneService->OnInitialUpdate();
    if (m_viewService)
        m_viewService->OnInitialUpdate();
    if (m_initialUpdate)
        m_initialUpdate();
}

void CMainFrame::BringToFront() {
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = this;
    target->raise();
    target->activateWindow();
}

QAction* CMainFrame::MenuAction(int id) const {
    const auto found = m_menuActions.find(id);
    return found == m_menuActions.end() ? nullptr : found->second;
}

QAction* CMainFrame::ToolbarAction(int position) const {
    if (position < 0 || position >= static_cast<int>(m_toolbarActions.size()))
        return nullptr;
    return m_toolbarActions[static_cast<std::size_t>(position)];
}

QMenu* CMainFrame::createPopupMenu() {
    return nullptr;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    event->accept();
    OnDestroy();
    emit closed();
}

void CMainFrame::OnDestroy() {
    if (m_teethDlg) {
        m_teethService = nullptr;
        delete m_teethDlg;
        m_teethDlg = nullptr;
    }
}
