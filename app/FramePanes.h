#pragma once
// How the composition root (CDiComApp) plugs the patient pane, the picture view and the Teeth
// Location dialog into the main frame. Each factory runs once, while the frame is created, and
// returns the widget the frame places together with the interface through which the frame and
// the other widgets reach it (usually the same object):
//
//   panes.pictureView = [this](FrameServices& frame) {
//       auto* view = new CDiComView(frame, *m_pictureActions);
//       return PluggedView{view, view};
//   };
//
// A factory left empty gives an empty placeholder with the class's object name and no service.

#include "services/FrameServices.h"
#include "services/PatientPaneService.h"
#include "services/PictureViewService.h"
#include "services/TeethLocationService.h"

#include <functional>

class QDialog;
class QWidget;

template <class Widget, class Service> struct Plugged {
    Widget* widget = nullptr;   // owned by the frame once returned
    Service* service = nullptr; // lives as long as `widget`
};

using PluggedPatientPane = Plugged<QWidget, PatientPaneService>;
using PluggedView = Plugged<QWidget, PictureViewService>;
using PluggedTeethDialog = Plugged<QDialog, TeethLocationService>;

struct FramePanes {
    // Pane (0, 0) and pane (0, 1) of the splitter.
    std::function<PluggedPatientPane(FrameServices& frame)> patientPane;
    std::function<PluggedView(FrameServices& frame)> pictureView;
    // The modeless dialog, made hidden with the frame as `parent`.
    std::function<PluggedTeethDialog(FrameServices& frame, QWidget* parent)> teethLocation;
};
