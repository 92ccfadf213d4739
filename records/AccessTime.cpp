#include "records/AccessTime.h"

#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProgramFiles.h"

#include <string>

namespace {

using profile::kSettingsFile;
constexpr const char* kSection = "AccessTime";
constexpr const char* kDefaultTime = "1970-01-01 00:00:00";

std::string Key(std::int32_t patientId) {
    return std::to_string(static_cast<std::uint32_t>(patientId));
}

} // namespace

DbDateTime ReadAccessTime(std::int32_t patientId) {
    // At most 31 characters are taken, as the value's buffer holds 32.
    const std::string text = profile::ReadString(kSettingsFile, kSection, Key(patientId), kDefaultTime, 31);
    if (const auto parsed = ParseDateTime(text)) {
        return *parsed;
    }
    return *ParseDateTime(kDefaultTime);
}

void WriteAccessTime(std::int32_t patientId, const DbDateTime& time) {
    if (const auto text = FormatDateTime(time)) {
        // A time lost in a power cut is harmless: this write does not wait for the disk.
        profile::WriteString(kSettingsFile, kSection, Key(patientId), *text,
                             profile::Durability::kNotFlushed);
    }
}
