#include "settings/Settings.h"

#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProgramFiles.h"

namespace {

const std::string kSettingsFile = profile::kSettingsFile;
const std::string kTextFile = profile::kTextFile;
constexpr const char* kSection = "Setting";

// Value bounds of the settings file: four characters of an integer, 63 of a text, 199 of an
// interface text (the buffers of 5, 64 and 200 characters the settings were made for).
constexpr std::size_t kIntChars = 4;
constexpr std::size_t kStringChars = 63;
constexpr std::size_t kUiTextChars = 199;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Decimal conversion in the manner of the C library's atoi: leading white space, an optional
// sign, then digits up to the first other character. Four characters never overflow.
int ParseLeadingInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

} // namespace

int ReadIniInt(const std::string& key) {
    const int value = ParseLeadingInt(profile::ReadString(kSettingsFile, kSection, key, "0", kIntChars));
    return value < 0 ? 0 : value;
}

bool WriteIniInt(const std::string& key, std::uint32_t value) {
    return profile::WriteString(kSettingsFile, kSection, key, std::to_string(value));
}

std::string ReadIniString(const std::string& key) {
    return profile::ReadString(kSettingsFile, kSection, key, "", kStringChars);
}

bool WriteIniString(const std::string& key, const std::string& value) {
    return profile::WriteString(kSettingsFile, kSection, key, value);
}

std::string LoadUiText(const std::string& section, const std::string& key) {
    return profile::ReadString(kTextFile, section, key, "", kUiTextChars);
}

std::string LoadPopupTitle(const std::string& section, const std::string& key,
                           const std::string& resourceTitle) {
    std::string title = LoadUiText(section, key);
    return title.empty() ? resourceTitle : title;
}
