#pragma once
// The modal Edit Pictures dialog: the current study's pictures as a strip of five thumbnails with
// its page buttons, the picture being edited in the picture area, a menu and a toolbar with the
// edit commands, Undo, Redo, Save, Print Picture and Close. The editing itself is the
// EditSession's; the dialog shows it, asks the user its questions and paints.
//
// The menu bar sits above the dialog's client area, a surface of its own (ClientArea()) on which
// the toolbar and the template's controls lie and into which the dialog paints. Every rectangle
// named here is in that surface's coordinates.

#include "editor/EditSession.h"
#include "editor/PictureOverlay.h"
#include "platform/geometry/Rect.h"
#include "platform/ui/DibDisplay.h"

#include <QDialog>

#include <array>
#include <map>
#include <string>

class AdjustDialog;
class CPicSView;
class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QPainter;
class QPushButton;
class QToolBar;
class QWidget;
class QEvent;

// The texts of the messages the dialog shows itself.
inline constexpr const char* kSaveFailedText =
    "The edits could not be saved into the picture's file. They are kept; try Save again.";
inline constexpr const char* kSaveLimitText = "The picture holds its 10 saves: no more saves are possible.";
inline constexpr const char* kEditSaveLimitText =
    "The picture holds its 10 saves: no further edits can be recorded.";
inline constexpr const char* kActionLimitText =
    "The picture holds 50 edits since its last save: save it before editing further.";
// The name of the print job.
inline constexpr const char* kPrintJobName = "VLM for Windows";

class CEditPicDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditPicDlg(QWidget* parent = nullptr);
    ~CEditPicDlg() override;

    // Opens the dialog (OnInitDialog) and runs it modally; ends as cancelled without showing
    // anything when there is no picture to edit.
    int exec() override;
    // The opening: menu, texts, toolbar, thumbnails and the picture to edit. False when the
    // dialog ended as cancelled instead (no patient, no picture).
    bool OnInitDialog();

    // Runs a command of the menu or the toolbar by its id.
    void OnCommand(int id);
    void DoAction(const PicAction& action);
    void OnUndo();
    void OnRedo();
    void OnSave();
    void OnPrintPicture();
    // Close, the framework's exit command and Escape: the skin call, then the end as cancelled.
    void OnClose();
    void OnPrevThumbs();
    void OnNextThumbs();
    // A double click on the client area at `x`, `y`: may switch to another picture.
    void OnLButtonDblClk(int x, int y);
    // Painting and layout of the client area (its paint and resize events).
    void OnPaint(QPainter& painter);
    void OnSize();
    // The adjustment dialogs' preview: set while one runs (null otherwise); PaintPreview shows it
    // in the picture area at once.
    void SetPreview(const CDib* preview) { m_preview = preview; }
    void PaintPreview();

    // The modes of the picture area: Zoom, Drawing and Measure each toggle their own.
    void OnZoom();
    void OnDrawing();
    void OnMeasure();
    // The mouse over the client area at `x`, `y` in drawing and measuring modes; `onlyLeftButton`
    // when exactly the left button is held, with neither Shift nor Control.
    void OnMouseMove(int x, int y, bool onlyLeftButton);
    void OnLButtonUp(int x, int y);
    // The two adjustment dialogs; their confirmed values are recorded as actions.
    void OnColors();
    void OnBrightContrast();

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

public:
    int m_initIndex = 0;

    // For the openers and the tests.
    EditSession& Session() { return m_session; }
    QWidget* ClientArea() const { return m_client; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    QAction* MenuAction(int command) const;
    Rect PicRect() const { return m_picRect; }
    Rect HomeRect() const { return m_homeRect; }
    CPicSView* ZoomView() const { return m_zoomView; }
    const CDib* Preview() const { return m_preview; }

    // The mode of the picture area and the strokes and measurements drawn over the picture.
    CDrawPointList m_points;

private:
    void BuildMenu();
    void CreateControls();
    int CreateEditToolBar();
    void LoadMenuTexts();
    bool LoadThumbnails(); // false when the dialog ends before it is shown
    void LoadCurrentPicture();
    void UpdateMenuStates();
    void ResetModes();
    void PaintPictureArea(QPainter& painter);
    void Repaint();
    bool FillsTheWorkArea() const;
    // Modes, overlay and zoom view (CEditPicDlgModes.cpp).
    void SetModeCommand(std::int32_t mode);
    void CreateZoomView();
    void LayoutZoomView();
    void ReleaseZoomOutsideZoomMode();
    void SyncZoomView();
    void UpdatePictureAreaWidgets();
    bool ZoomViewShown() const;
    void PaintOverlay(QPainter& painter);
    void UpdateOverlay(const OverlaySegment& segment, bool measured);
    // Runs an adjustment dialog with its preview in the picture area; the dialog's result.
    int RunAdjustDialog(AdjustDialog& dialog);
    void RecordActions(std::span<const PicAction> actions);

    EditSession m_session;
    std::string m_language;
    QMenuBar* m_menuBar = nullptr;
    QWidget* m_client = nullptr;
    QToolBar* m_toolBar = nullptr;
    int m_toolBarHeight = 0;
    QFrame* m_pictureStatic = nullptr; // control 1128
    QMenu* m_fileMenu = nullptr;       // popup 0
    QMenu* m_othersMenu = nullptr;     // popup 4: the modes of the picture area
    std::map<int, QAction*> m_menuActions;
    std::map<int, QAction*> m_toolbarActions;
    Rect m_picRect{};
    Rect m_homeRect{}; // all zero before the first paint
    const CDib* m_preview = nullptr;
    // The painters of the pictures shown: the thumbnails, the display copy, the preview.
    std::array<DibDisplay, kMaxEditPictures> m_thumbDisplays;
    DibDisplay m_pictureDisplay;
    std::uint64_t m_shownBuild = 0; // the display copy's build that m_pictureDisplay converted
    DibDisplay m_previewDisplay;
    CPicSView* m_zoomView = nullptr;      // a child over the picture area, shown in zoom mode only
    std::uint64_t m_lastZoomedChange = 0; // the working picture's change the zoom view shows
    bool m_opened = false;
};
