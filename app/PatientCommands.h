#pragma once
// The frame's patient commands (New Patient, Edit Patient, Delete Patient) and its Search command.
// They reach the patient pane, the picture view and the Teeth Location dialog through the frame's
// services only; `parent` is the window the dialogs are placed over.

#include <string>

class CMainFrame;
class FrameServices;
class QWidget;

// Registers the four commands on the frame.
void RegisterPatientCommands(CMainFrame& frame);

// New Patient: stops an X-ray acquisition, runs the New Study dialog and, after OK, reloads the view.
void OnNewPatient(FrameServices& frame, QWidget* parent);
// Edit Patient: with a current patient, runs the Patient Info dialog and, after OK, rebuilds the
// tree and shows the patient's row again.
void OnEditPatient(FrameServices& frame, QWidget* parent);
// Delete Patient: asks, marks the patient deleted and clears the tree, the pane, the Teeth Location
// dialog, the current patient and the view. A refused delete changes nothing.
void OnDeletePatient(FrameServices& frame);
// Search: stops an X-ray acquisition and runs the Search dialog.
void OnSearch(FrameServices& frame, QWidget* parent);

// `text` with every "%" replaced by `number`, as plain text (no format function sees either).
std::string ReplacePercent(const std::string& text, const std::string& number);
