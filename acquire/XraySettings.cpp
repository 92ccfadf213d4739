/*
 * Reads the X-ray settings into the dialog's values, parses the dialog's edits, and writes the
 * values back, checking the same limits on both paths. An out-of-range time-out is handled
 * differently in each direction: loading shows kShownTimeout, while storing saves kStoredTimeout.
 * So a bad entry is saved as 20, and a bad stored value is shown as 5. Switches become 0 or 1 both
 * ways.
 */
#include "acquire/XraySettings.h"

#include "settings/Settings.h"

#include <climits>
#include <cstdint>

namespace {

constexpr int kDefaultThreshold = 1000;
constexpr int kMaxThreshold = 4095;
constexpr int kShownTimeout = 5;
constexpr int kStoredTimeout = 20;
constexpr int kMinTimeout = 2;
constexpr int kMaxTimeout = 50;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int Switch(const char* key) {
    return ReadIniInt(key) != 0 ? 1 : 0;
}

} // namespace

XraySettingsValues LoadXraySettings() {
    XraySettingsValues values;
    values.sensorId = ReadIniString("XraySensorID");
    values.threshold = ReadIniInt("XrayThreslvl");
    // A stored 0 or 5000 is shown as 1000.
    if (values.threshold == 0 || values.threshold > kMaxThreshold)
        values.threshold = kDefaultThreshold;
    values.timeout = ReadIniInt("XrayTimeout");
    if (values.timeout < kMinTimeout || values.timeout > kMaxTimeout)
        values.timeout = kShownTimeout;
    values.offsetCorr = Switch("XrayOffsetCr");
    values.gainCorr = Switch("XrayGainCorr");
    values.pixelCorr = Switch("XrayPixelCorr");
    values.autoDark = Switch("XrayAutoDark");
    return values;
}

std::optional<int> ParseDialogInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const char first = i < text.size() ? text[i] : '\0';
    bool negative = false;
    if (first == '-' || first == '+') {
        negative = first == '-';
        ++i;
    }
    // The value is built in a long long, and digits stop being added once it passes INT_MAX + 1,
    // so it cannot overflow. The clamps below then bring it into int range, so "99999999999" gives
    // INT_MAX.
    long long value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits = true;
        // Beyond the range the value stays at its bound, as the C library's conversion keeps it.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (!digits)
        return std::nullopt;
    value = negative ? -value : value;
    // A zero from a text whose first character is not the digit 0 is rejected, so "-0" and "+0"
    // give none, while "0" and "00" give 0.
    if (value == 0 && first != '0')
        return std::nullopt;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // Anything left after the trailing blanks, as in "12a", rejects the whole text.
    if (i != text.size())
        return std::nullopt;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return static_cast<int>(value);
}

int StoredThreshold(int entered) {
    return entered >= 1 && entered <= kMaxThreshold ? entered : kDefaultThreshold;
}

int StoredTimeout(int entered) {
    return entered >= kMinTimeout && entered <= kMaxTimeout ? entered : kStoredTimeout;
}

bool StoreXraySettings(const XraySettingsValues& values) {
    auto on = [](int value) { return static_cast<std::uint32_t>(value != 0 ? 1 : 0); };
    // The && chain stops at the first failed write, and the keys written before it stay written.
    return WriteIniInt("XrayThreslvl", static_cast<std::uint32_t>(StoredThreshold(values.threshold))) &&
           WriteIniInt("XrayTimeout", static_cast<std::uint32_t>(StoredTimeout(values.timeout))) &&
           WriteIniInt("XrayOffsetCr", on(values.offsetCorr)) &&
           WriteIniInt("XrayGainCorr", on(values.gainCorr)) &&
           WriteIniInt("XrayPixelCorr", on(values.pixelCorr)) &&
           WriteIniInt("XrayAutoDark", on(values.autoDark));
}
