#pragma once
// The interface texts of a dialog: which control shows which key. Every key replaces the
// template's own text, so a missing key leaves its control without text.

#include <span>
#include <string>
#include <utility>
#include <vector>

struct ControlTextKey {
    int id;          // the control; kCaptionId for the dialog's caption
    const char* key; // in the section named by the "Language" setting
};

inline constexpr int kCaptionId = 0;

// The text of each key in the language of the settings, read afresh; in the order of `keys`.
std::vector<std::pair<int, std::string>> LoadControlTexts(std::span<const ControlTextKey> keys);
// One text in the language of the settings.
std::string LoadDialogText(const char* key);
