/*
 * Builds and runs the Edit Pictures dialog around an EditSession that does the editing. The
 * constructor lays out the menu bar above a client surface whose paint, resize and mouse events
 * are forwarded to the dialog, then places the template's controls on that surface. exec runs
 * OnInitDialog first: the interface language, toolbar and menu texts, then the thumbnails and
 * picture area read from the placed controls, then the current picture and zoom view, ending as
 * rejected without showing if no thumbnails load. Menu and toolbar commands arrive as ids at
 * OnCommand; each handler calls the session and then refreshes menu states and repaints.
 */
#include "editor/ui/CEditPicDlg.h"

#include "editor/EditCommands.h"
#include "editor/EditPicLayout.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/TemplatePlacer.h"
#include "records/PatientContext.h"
#include "resources/Resources.h"
#include "settings/Settings.h"

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

using namespace editlayout;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The dialog's client area: the surface under the menu bar that the toolbar and the controls lie
// on; its events go to the dialog.
class EditPicClient : public QWidget {
public:
    explicit EditPicClient(CEditPicDlg* dialog) : QWidget(dialog), m_dialog(dialog) {
        setObjectName(QStringLiteral("client"));
    }

protected:
    // Painting is left wholly to the dialog, which draws through the painter opened on this
    // surface.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_dialog->OnPaint(painter);
    }
    void resizeEvent(QResizeEvent*) override { m_dialog->OnSize(); }
    // Coordinates are in this surface's space, the same space as the dialog's rectangles; the base
    // handler still receives the event afterwards.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        ui::RunGuarded("Double click", [&] { m_dialog->OnLButtonDblClk(at.x(), at.y()); });
        QWidget::mouseDoubleClickEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        // True only when the left button is the sole button held and neither Shift nor Control is
        // down: left plus right gives false, left with Alt alone gives true.
        const bool onlyLeft = event->buttons() == Qt::LeftButton &&
                              !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        ui::RunGuarded("Mouse", [&] { m_dialog->OnMouseMove(at.x(), at.y(), onlyLeft); });
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only left-button releases reach the dialog; other releases go straight to the base
        // class.
        if (event->button() == Qt::LeftButton) {
            const QPoint at = event->position().toPoint();
            ui::RunGuarded("Mouse", [&] { m_dialog->OnLButtonUp(at.x(), at.y()); });
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    CEditPicDlg* m_dialog;
};

} // namespace

CEditPicDlg::CEditPicDlg(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, kDialogTemplate);
    setObjectName(QStringLiteral("CEditPicDlg"));
    // A caption without buttons: the dialog is left through its menu, its toolbar or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromLatin1(kTemplateCaption));
    // Converts the template's dialog units to pixels using the template's font size.
    const auto placer = ui::TemplatePlacer::ForDialog(*this, kTemplateFontPoints);

    // Zero margins and spacing make the client surface meet the menu bar and the dialog's edges,
    // so template positions map directly onto it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    ui::SetControlId(m_menuBar, kMenuResource);
    layout->setMenuBar(m_menuBar);
    m_client = new EditPicClient(this);
    layout->addWidget(m_client);

    BuildMenu();
    CreateControls();
    const QSize client = placer.Pixels(kTemplateWidth, kTemplateHeight);
    // The template's size is the client area's, so the menu bar's height is added to the window's
    // height.
    resize(client.width(), client.height() + m_menuBar->sizeHint().height());
    skin::SkinOrdinal10();
}

CEditPicDlg::~CEditPicDlg() = default;

void CEditPicDlg::BuildMenu() {
    // Menu 152 as the template holds it; LoadMenuTexts retitles it.
    for (const MenuPopup& popupSpec : EditMenuLayout()) {
        QMenu* popup = m_menuBar->addMenu(QString::fromLatin1(popupSpec.text));
        // The new popup is already the menu bar's last action, so size minus one is its index: the
        // third popup becomes "popup2".
        popup->setObjectName(QStringLiteral("popup%1").arg(m_menuBar->actions().size() - 1));
        for (const MenuItem& item : popupSpec.items) {
            // A command of 0 marks a separator in the layout.
            if (item.command == 0) {
                popup->addSeparator();
                continue;
            }
            QAction* action = popup->addAction(QString::fromLatin1(item.text));
            ui::SetControlId(action, item.command);
            action->setEnabled(!item.grayed);
            action->setCheckable(item.checkable);
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
            // Later code finds items by command through this map; a command listed twice would
            // keep only its last action.
            m_menuActions[command] = action;
        }
        // The first popup stays the file menu, while the others menu is overwritten on every pass
        // and ends as the last popup.
        if (!m_fileMenu)
            m_fileMenu = popup;
        m_othersMenu = popup; // the last popup
    }
}

void CEditPicDlg::CreateControls() {
    const ui::TemplatePlacer placer(font());
    // The group box without text that frames the strip: only its etched outline, never a fill over
    // the thumbnails. The template gives it no id.
    auto* group = placer.PlaceWithoutId(new QFrame(m_client), kStripGroup.units);
    group->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Transparent for the mouse, so clicks on the strip reach the client surface beneath and its
    // handlers.
    group->setAttribute(Qt::WA_TransparentForMouseEvents);

    for (const TemplateControl& control : {kPrevButton, kNextButton}) {
        auto* button = placer.Place(new QPushButton(m_client), control.id, control.units);
        button->setAutoDefault(false);
        button->setIcon(QIcon(IconResource(control.id == kPrevThumbs ? kPrevIcon : kNextIcon)));
        button->setIconSize(QSize(16, 16));
        const bool previous = control.id == kPrevThumbs;
        // Each button captures whether it pages backwards and runs its paging through ui::Guarded
        // under one label.
        connect(button, &QPushButton::clicked, this,
                ui::Guarded([this, previous] { previous ? OnPrevThumbs() : OnNextThumbs(); },
                            "Page the thumbnails"));
    }
    // The five slots are hidden: they only carry their rectangles.
    for (const TemplateControl& control : kSlotStatics) {
        auto* slot = placer.Place(new QFrame(m_client), control.id, control.units);
        slot->hide();
    }
    m_pictureStatic = placer.Place(new QFrame(m_client), kPictureAreaControl.id, kPictureAreaControl.units);
    m_pictureStatic->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The frame's plain outline is drawn in the WindowText colour, so setting it greys the
    // outline.
    QPalette grey = m_pictureStatic->palette();
    grey.setColor(QPalette::WindowText, QColor(160, 160, 160));
    m_pictureStatic->setPalette(grey);
    // Mouse events pass through the picture area to the client surface, where drawing and
    // measuring are handled.
    m_pictureStatic->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Returns 1 when every toolbar action got a tool button and -1 at the first one that did not;
// OnInitDialog ignores the result.
int CEditPicDlg::CreateEditToolBar() {
    m_toolBar = new QToolBar(m_client);
    ui::SetControlId(m_toolBar, kToolbarResource);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    std::vector<QToolButton*> buttons;
    QSize size;
    for (const ToolbarButton& spec : EditToolbarLayout()) {
        // Button texts come from the interface language, so m_language must already be read, as
        // OnInitDialog does.
        auto* action =
            new QAction(QIcon(IconResource(spec.icon)), Text(LoadUiText(m_language, spec.key)), m_toolBar);
        ui::SetControlId(action, spec.command);
        const int command = spec.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        m_toolBar->addAction(action);
        m_toolbarActions[command] = action;
        auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action));
        // Leaves at the first action without a tool button; the buttons gathered so far keep their
        // own sizes.
        if (!button)
            return -1;
        ui::SetControlId(button, command);
        // Width and height grow independently: hints of 40x44 and 62x40 give 62x44.
        size = size.expandedTo(button->sizeHint());
        buttons.push_back(button);
    }
    // Every button takes one width, that of the widest text, held within 30 to 150 pixels.
    size.setWidth(std::clamp(size.width(), kToolbarButtonMinWidth, kToolbarButtonMaxWidth));
    for (QToolButton* button : buttons)
        button->setFixedSize(size);
    // 50 pixels high, or as high as the buttons with their texts under the images need.
    m_toolBarHeight = std::max(kToolbarHeight, m_toolBar->sizeHint().height());
    // Spans the client surface's full width at its top edge; the stored height keeps later layout
    // below the toolbar.
    m_toolBar->setGeometry(0, 0, m_client->width(), m_toolBarHeight);
    m_toolBar->show();
    return 1;
}

void CEditPicDlg::LoadMenuTexts() {
    setWindowTitle(Text(LoadUiText(m_language, kCaptionKey)));
    const auto layout = EditMenuLayout();
    const QList<QAction*> popups = m_menuBar->actions();
    // Bounded by both counts, so only popups present in both the layout and the menu bar are
    // retitled.
    for (std::size_t i = 0; i < layout.size() && i < static_cast<std::size_t>(popups.size()); ++i) {
        // Without its interface text a popup keeps the template's text, so its items stay reachable.
        popups[static_cast<qsizetype>(i)]->setText(
            Text(LoadPopupTitle(m_language, layout[i].key, layout[i].text)));
        for (const MenuItem& item : layout[i].items) {
            // Separators and commands with no action are skipped.
            QAction* action = item.command != 0 ? MenuAction(item.command) : nullptr;
            if (!action)
                continue;
            // Setting a text enables the item and takes its check mark away.
            action->setText(Text(LoadUiText(m_language, item.key)));
            action->setEnabled(true);
            action->setChecked(false);
        }
    }
}

bool CEditPicDlg::OnInitDialog() {
    // A second call does nothing and reports success.
    if (m_opened)
        return true;
    // Read first, because the toolbar and menu texts are loaded in this language.
    m_language = ReadIniString("Language");
    CreateEditToolBar(); // without a toolbar the menu still offers every command
    LoadMenuTexts();
    // On failure the current picture, the zoom view and m_opened are left unset.
    if (!LoadThumbnails())
        return false;
    LoadCurrentPicture();
    // After LoadThumbnails, because laying out the zoom view uses the picture rectangle it sets.
    CreateZoomView();
    m_opened = true;
    return true;
}

int CEditPicDlg::exec() {
    if (!OnInitDialog())
        return QDialog::Rejected; // never shown
    return QDialog::exec();
}

bool CEditPicDlg::LoadThumbnails() {
    // The slot rectangles and the picture area come from the template's controls; each thumbnail is
    // fitted to its slot as it is read.
    std::array<Rect, kThumbSlotCount> slotRects{};
    for (int s = 0; s < kThumbSlotCount; ++s) {
        // A slot whose control is not found keeps an all-zero rectangle.
        if (const auto* control = ui::FindControl<QFrame>(m_client, kSlotControls[s])) {
            const QRect g = control->geometry();
            // Rect holds right and bottom edges: a geometry at (10, 20) sized 80x60 gives {10, 20,
            // 90, 80}.
            slotRects[static_cast<std::size_t>(s)] =
                Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        }
    }
    const QRect area = m_pictureStatic->geometry();
    m_picRect = Rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // Only Opened counts; g_curPatient and m_initIndex choose the pictures and where the strip
    // starts.
    return m_session.LoadThumbnails(g_curPatient, m_initIndex, slotRects) == OpenResult::Opened;
}

void CEditPicDlg::LoadCurrentPicture() {
    m_session.LoadCurrentPicture();
    // Menu states are read after the session has loaded the picture, so they reflect it.
    UpdateMenuStates();
    ResetModes();
}

void CEditPicDlg::UpdateMenuStates() {
    const EditMenuStates& states = m_session.MenuStates();
    if (QAction* undo = MenuAction(editcmd::kUndo))
        undo->setEnabled(states.undo);
    if (QAction* redo = MenuAction(editcmd::kRedo))
        redo->setEnabled(states.redo);
    if (QAction* save = MenuAction(editcmd::kSave))
        save->setEnabled(states.save);
    // Every edit command's menu item and toolbar button follow the single edit flag; the toolbar
    // is looked up only for these commands.
    for (const EditCommand& edit : kEditCommands) {
        if (QAction* item = MenuAction(edit.command))
            item->setEnabled(states.edit);
        // Looked up with find because the toolbar may lack a command.
        const auto button = m_toolbarActions.find(edit.command);
        if (button != m_toolbarActions.end())
            button->second->setEnabled(states.edit);
    }
}

void CEditPicDlg::ResetModes() {
    // A newly loaded picture starts with no mode.
    for (int mode : {editcmd::kZoom, editcmd::kDrawing, editcmd::kMeasure}) {
        if (QAction* item = MenuAction(mode))
            item->setChecked(false);
    }
    // The zoom release below reads the mode ResetOverlay leaves, so it must come after.
    ResetOverlay(m_points);
    ReleaseZoomOutsideZoomMode();
    UpdatePictureAreaWidgets();
}

// Null for a command with no menu item; callers test before use.
QAction* CEditPicDlg::MenuAction(int command) const {
    const auto found = m_menuActions.find(command);
    return found == m_menuActions.end() ? nullptr : found->second;
}

void CEditPicDlg::OnCommand(int id) {
    // The whole dispatch runs under a label naming the id, such as "Command 7".
    ui::RunGuarded("Command " + std::to_string(id), [this, id] {
        switch (id) {
        case editcmd::kUndo:
            OnUndo();
            return;
        case editcmd::kRedo:
            OnRedo();
            return;
        case editcmd::kSave:
            OnSave();
            return;
        case editcmd::kPrintPicture:
            OnPrintPicture();
            return;
        // Both the menu's Close and the exit command end the dialog through OnClose.
        case editcmd::kClose:
        case editcmd::kAppExit:
            OnClose();
            return;
        case editcmd::kZoom:
            OnZoom();
            return;
        case editcmd::kDrawing:
            OnDrawing();
            return;
        case editcmd::kMeasure:
            OnMeasure();
            return;
        case editcmd::kColors:
            OnColors();
            return;
        case editcmd::kBrightContrast:
            OnBrightContrast();
            return;
        // Ids without a case fall through to DirectActionOf; an id it doesn't know does nothing.
        default:
            break;
        }
        // The thirteen edit commands without a dialog record their action at once. Colors and
        // Bright/Contrast record theirs after their adjustment dialogs; Zoom, Drawing and Measure
        // switch the picture area's mode.
        if (const std::optional<PicAction> action = DirectActionOf(id))
            DoAction(*action);
    });
}

void CEditPicDlg::DoAction(const PicAction& action) {
    // Only a recorded action refreshes the menus and repaints; the limits show their message, and
    // a picture that can't be edited is ignored silently.
    switch (m_session.DoAction(action)) {
    case ActionResult::Recorded:
        break;
    case ActionResult::SaveLimit:
        ui::ShowMessageBox(kEditSaveLimitText);
        return;
    case ActionResult::ActionLimit:
        ui::ShowMessageBox(kActionLimitText);
        return;
    case ActionResult::NotEditable:
        return;
    }
    UpdateMenuStates();
    Repaint();
}

void CEditPicDlg::OnUndo() {
    // Menus and picture are refreshed after every undo, whether or not the session changed
    // anything.
    m_session.OnUndo();
    UpdateMenuStates();
    Repaint();
}

void CEditPicDlg::OnRedo() {
    m_session.OnRedo();
    UpdateMenuStates();
    Repaint();
}

void CEditPicDlg::OnSave() {
    switch (m_session.OnSave()) {
    // A successful save changes menu states but not the picture, so nothing is repainted.
    case SaveResult::Saved:
        UpdateMenuStates();
        return;
    case SaveResult::NotModified:
        return;
    case SaveResult::Failed:
        ui::ShowMessageBox(kSaveFailedText);
        return;
    case SaveResult::SaveLimit:
        ui::ShowMessageBox(kSaveLimitText);
        return;
    }
}

void CEditPicDlg::OnClose() {
    // Goes through reject so the skin call runs here as well.
    reject();
}

void CEditPicDlg::reject() {
    // Runs before the base reject; Escape also arrives here, since QDialog calls reject for it.
    skin::SkinOrdinal8("Dialog");
    QDialog::reject();
}

void CEditPicDlg::OnPrevThumbs() {
    // Repaints only when the session reports that the strip moved.
    if (m_session.OnPrevThumbs())
        Repaint();
}

void CEditPicDlg::OnNextThumbs() {
    if (m_session.OnNextThumbs())
        Repaint();
}

void CEditPicDlg::OnLButtonDblClk(int x, int y) {
    // Passed to the session, which decides when to ask; Yes and No map across, and any other
    // answer, such as closing the box, counts as Cancel.
    const auto ask = [this] {
        switch (ui::ShowMessageBox(LoadUiText(m_language, "MSG_SAVE_OR_NOT"), ui::MsgButtons::YesNoCancel)) {
        case ui::MsgResult::Yes:
            return SwitchAnswer::Yes;
        case ui::MsgResult::No:
            return SwitchAnswer::No;
        default:
            return SwitchAnswer::Cancel;
        }
    };
    const SwitchResult result = m_session.OnLButtonDblClk(x, y, ask);
    // A failed or refused save is reported whether or not the switch happened.
    if (result.save == SaveResult::Failed)
        ui::ShowMessageBox(kSaveFailedText);
    else if (result.save == SaveResult::SaveLimit)
        ui::ShowMessageBox(kSaveLimitText);
    // Without a switch the menus, modes and picture stay as they were.
    if (!result.switched)
        return;
    UpdateMenuStates();
    // The newly shown picture starts with no mode and an empty overlay.
    ResetModes();
    Repaint();
}

void CEditPicDlg::Repaint() {
    // Synced before painting is scheduled, so the zoom view shows the latest working picture.
    SyncZoomView(); // the zoom view follows the working picture
    m_client->update();
}
