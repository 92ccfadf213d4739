/*
 * Loads interface texts in the language the "Language" setting names, either one text by key or
 * one text for each control key of a dialog.
 */
#include "browser/DialogTexts.h"

#include "settings/Settings.h"

std::vector<std::pair<int, std::string>> LoadControlTexts(std::span<const ControlTextKey> keys) {
    const std::string language = ReadIniString("Language");
    std::vector<std::pair<int, std::string>> texts;
    texts.reserve(keys.size());
    for (const ControlTextKey& entry : keys)
        texts.emplace_back(entry.id, LoadUiText(language, entry.key));
    return texts;
}

std::string LoadDialogText(const char* key) {
    return LoadUiText(ReadIniString("Language"), key);
}
