/*
 * Drives one opened SANE device: it turns option descriptors into ScanOption records, sets option
 * values and records each successful change, and scans one picture into a TIFF file through
 * ScanTiffWriter. ScanToFile starts the scan, reads the frame parameters and picks a single pass
 * for grey or RGB frames or three passes for separate red, green and blue frames. A CancelOnExit
 * guard ends the scan on every return path. The session holds the library, so SANE stays
 * initialised while its handle is open.
 */
#include "platform/scan/SaneSession.h"

#include "platform/scan/ScanTiffWriter.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Caps the option count and the lengths of the word and string lists taken from a backend.
constexpr int kMaxOptions = 1024;
// Options larger than this are neither read nor written.
constexpr SANE_Int kMaxOptionSize = 64 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMaxPlaneBytes = std::size_t{1} << 30; // one colour plane of a three-pass scan
constexpr int kMaxEmptyReads = 100000;                       // a backend that returns nothing forever

// m_handle is kept as void*; this casts it back for each SANE call.
SANE_Handle Handle(void* h) {
    return static_cast<SANE_Handle>(h);
}

std::string Text(SANE_String_Const s) {
    return s != nullptr ? std::string(s) : std::string();
}

ScanOptionType TypeOf(SANE_Value_Type type) {
    switch (type) {
    case SANE_TYPE_BOOL:
        return ScanOptionType::Bool;
    case SANE_TYPE_INT:
        return ScanOptionType::Int;
    case SANE_TYPE_FIXED:
        return ScanOptionType::Fixed;
    case SANE_TYPE_STRING:
        return ScanOptionType::String;
    case SANE_TYPE_BUTTON:
        return ScanOptionType::Button;
    default:
        // Groups and any unknown type map to Group, which holds no value.
        return ScanOptionType::Group;
    }
}

ScanOptionUnit UnitOf(SANE_Unit unit) {
    switch (unit) {
    case SANE_UNIT_PIXEL:
        return ScanOptionUnit::Pixel;
    case SANE_UNIT_BIT:
        return ScanOptionUnit::Bit;
    case SANE_UNIT_MM:
        return ScanOptionUnit::Millimetre;
    case SANE_UNIT_DPI:
        return ScanOptionUnit::Dpi;
    case SANE_UNIT_PERCENT:
        return ScanOptionUnit::Percent;
    case SANE_UNIT_MICROSECOND:
        return ScanOptionUnit::Microsecond;
    default:
        return ScanOptionUnit::None;
    }
}

bool IsNumeric(SANE_Value_Type type) {
    return type == SANE_TYPE_BOOL || type == SANE_TYPE_INT || type == SANE_TYPE_FIXED;
}

// Fixed words carry 16 fraction bits; SANE_UNFIX turns 19693568 into 300.5.
double FromWord(SANE_Value_Type type, SANE_Word w) {
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

// Any nonzero value is true for a bool. Fixed values are clamped to ±32767 so the scaled word fits
// (300.5 × 65536 = 19693568); every result is rounded and clamped to the signed 32-bit range.
SANE_Word ToWord(SANE_Value_Type type, double v) {
    if (type == SANE_TYPE_BOOL)
        return v != 0 ? SANE_TRUE : SANE_FALSE;
    if (type == SANE_TYPE_FIXED)
        v = std::clamp(v, -32767.0, 32767.0) * (1 << SANE_FIXED_SCALE_SHIFT);
    return static_cast<SANE_Word>(std::lround(std::clamp(v, -2147483647.0, 2147483647.0)));
}

// A 16-byte integer option holds 4 words; a size below one word still counts as 1.
int WordCount(const SANE_Option_Descriptor& d) {
    return std::max<int>(1, static_cast<int>(d.size / static_cast<SANE_Int>(sizeof(SANE_Word))));
}

bool UsableSize(const SANE_Option_Descriptor& d) {
    return d.size > 0 && d.size <= kMaxOptionSize;
}

// Only a user cancel and an empty feeder count as cancelled; every other status fails.
ScanStatus StatusOf(SANE_Status status) {
    return status == SANE_STATUS_CANCELLED || status == SANE_STATUS_NO_DOCS ? ScanStatus::Cancelled
                                                                            : ScanStatus::Failed;
}

// Reads one frame to its end, handing each chunk to `sink`; SANE_STATUS_EOF when whole.
template <typename Sink> SANE_Status ReadFrame(SANE_Handle h, Sink&& sink) {
    std::vector<SANE_Byte> chunk(kReadChunk);
    int empty = 0;
    while (true) {
        SANE_Int length = 0;
        const SANE_Status status = sane_read(h, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
        // SANE_STATUS_EOF ends a complete frame; any other status is passed back for the caller to
        // map.
        if (status != SANE_STATUS_GOOD)
            return status;
        // Good reads with no data are retried, but more than kMaxEmptyReads in a row fail as an
        // I/O error; any data resets the count.
        if (length <= 0) {
            if (++empty > kMaxEmptyReads)
                return SANE_STATUS_IO_ERROR;
            continue;
        }
        empty = 0;
        // A sink that refuses data ends the read with SANE_STATUS_NO_MEM, which the callers turn
        // into Failed.
        if (!sink(chunk.data(), static_cast<std::size_t>(length)))
            return SANE_STATUS_NO_MEM;
    }
}

// Ends the scan however it went: SANE needs sane_cancel after every sane_start.
struct CancelOnExit {
    SANE_Handle handle;
    ~CancelOnExit() { sane_cancel(handle); }
};

ScanStatus ScanSinglePass(SANE_Handle handle, const std::string& path, const SANE_Parameters& p, double dpi) {
    ScanImageFormat format;
    format.format = p.format == SANE_FRAME_RGB ? ScanFrameFormat::Rgb : ScanFrameFormat::Gray;
    format.depth = p.depth;
    format.width = p.pixels_per_line;
    format.lineBytes = p.bytes_per_line > 0 ? static_cast<std::size_t>(p.bytes_per_line) : 0;
    format.dpi = dpi;
    std::unique_ptr<ScanTiffWriter> writer = ScanTiffWriter::Create(path, format);
    if (!writer)
        return ScanStatus::Failed;
    std::vector<std::uint8_t> line(format.lineBytes);
    std::size_t filled = 0;
    // Reads split lines at any point, so chunks are gathered into one line buffer; with 300-byte
    // lines a 1000-byte chunk writes 3 lines and keeps 100 bytes for the next chunk.
    const SANE_Status status = ReadFrame(handle, [&](const SANE_Byte* data, std::size_t length) {
        while (length > 0) {
            const std::size_t take = std::min(length, line.size() - filled);
            std::memcpy(line.data() + filled, data, take);
            filled += take;
            data += take;
            length -= take;
            if (filled == line.size()) {
                if (!writer->WriteLine(line.data()))
                    return false;
                filled = 0;
            }
        }
        return true;
    });
    // Bytes of an incomplete last line are dropped at EOF.
    if (status != SANE_STATUS_EOF)
        return status == SANE_STATUS_NO_MEM ? ScanStatus::Failed : StatusOf(status);
    return writer->Commit() ? ScanStatus::Ok : ScanStatus::Failed;
}

ScanStatus ScanThreePass(SANE_Handle handle, const std::string& path, double dpi) {
    // Each pass delivers one colour as a grey frame; the picture is written once all three came.
    std::vector<std::uint8_t> planes[3];
    bool have[3] = {false, false, false};
    SANE_Parameters first{};
    // The first pass reads the frame ScanToFile already started; later passes start the next frame
    // on the same handle.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass > 0) {
            const SANE_Status restarted = sane_start(handle);
            if (restarted != SANE_STATUS_GOOD)
                return StatusOf(restarted);
        }
        SANE_Parameters p{};
        if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD)
            return ScanStatus::Failed;
        if (pass == 0)
            first = p;
        // The red, green and blue frame values are consecutive, giving channels 0, 1 and 2; any
        // other format, a repeated colour or a change of depth, width or line length fails.
        const int channel = p.format - SANE_FRAME_RED;
        if (channel < 0 || channel > 2 || have[channel] || p.depth != first.depth ||
            p.pixels_per_line != first.pixels_per_line || p.bytes_per_line != first.bytes_per_line)
            return ScanStatus::Failed;
        std::vector<std::uint8_t>& plane = planes[channel];
        const SANE_Status status = ReadFrame(handle, [&](const SANE_Byte* data, std::size_t length) {
            if (plane.size() + length > kMaxPlaneBytes)
                return false;
            plane.insert(plane.end(), data, data + length);
            return true;
        });
        if (status != SANE_STATUS_EOF)
            return status == SANE_STATUS_NO_MEM ? ScanStatus::Failed : StatusOf(status);
        have[channel] = true;
        // A frame marked last ends the passes early; the check below still needs all three
        // colours.
        if (p.last_frame)
            break;
    }
    if (!(have[0] && have[1] && have[2]) || first.bytes_per_line <= 0)
        return ScanStatus::Failed;

    ScanImageFormat format;
    format.format = ScanFrameFormat::Rgb;
    format.depth = first.depth;
    format.width = first.pixels_per_line;
    format.dpi = dpi;
    ScanImageFormat plane;
    plane.depth = first.depth;
    plane.width = first.pixels_per_line;
    const std::size_t planeLine = static_cast<std::size_t>(first.bytes_per_line);
    // planeBytes is the image data of one plane line and planeLine the length SANE delivers; when
    // planeLine is larger, the extra bytes of each line are skipped.
    const std::size_t planeBytes = plane.MinimumLineBytes();
    format.lineBytes = planeBytes * 3;
    if (planeBytes == 0 || planeLine < planeBytes)
        return ScanStatus::Failed;
    // Lines are counted from the shortest plane, so extra data in a longer plane is ignored.
    const std::size_t lines = std::min({planes[0].size(), planes[1].size(), planes[2].size()}) / planeLine;
    std::unique_ptr<ScanTiffWriter> writer = ScanTiffWriter::Create(path, format);
    if (!writer)
        return ScanStatus::Failed;
    // Interleave into the layout of a one-pass colour line: samples R G B per pixel, or for 1 bit
    // one byte of each colour per 8 pixels.
    const std::size_t unit = first.depth == 16 ? 2 : 1;
    std::vector<std::uint8_t> line(format.lineBytes);
    for (std::size_t y = 0; y < lines; ++y) {
        // At depth 8, byte k of plane c goes to 3k + c, so pixel k reads R G B; at depth 16 its
        // samples land at 6k, 6k + 2 and 6k + 4.
        for (std::size_t k = 0; k < planeBytes / unit; ++k)
            for (std::size_t c = 0; c < 3; ++c)
                std::memcpy(&line[(k * 3 + c) * unit], &planes[c][y * planeLine + k * unit], unit);
        if (!writer->WriteLine(line.data()))
            return ScanStatus::Failed;
    }
    return writer->Commit() ? ScanStatus::Ok : ScanStatus::Failed;
}

} // namespace

std::unique_ptr<SaneSession> SaneSession::Open(std::shared_ptr<SaneLibrary> library,
                                               const ScanDeviceInfo& device) {
    if (!library || device.name.empty())
        return nullptr;
    SANE_Handle handle = nullptr;
    if (sane_open(device.name.c_str(), &handle) != SANE_STATUS_GOOD || handle == nullptr)
        return nullptr;
    return std::unique_ptr<SaneSession>(new SaneSession(std::move(library), device, handle));
}

SaneSession::SaneSession(std::shared_ptr<SaneLibrary> library, ScanDeviceInfo device, void* handle)
    : m_library(std::move(library)), m_device(std::move(device)), m_handle(handle) {}

SaneSession::~SaneSession() {
    // This body runs before the library member is released, so SANE is still initialised when the
    // handle closes.
    sane_close(Handle(m_handle));
}

std::vector<ScanOption> SaneSession::GetOptions() {
    std::vector<ScanOption> options;
    SANE_Int count = 0;
    // Option 0 holds the option count and is never listed; descriptors start at 1.
    if (sane_control_option(Handle(m_handle), 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return options;
    count = std::clamp<SANE_Int>(count, 0, kMaxOptions);
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), i);
        if (d == nullptr)
            continue;
        ScanOption o;
        o.index = i;
        o.name = Text(d->name);
        o.title = Text(d->title);
        o.description = Text(d->desc);
        o.type = TypeOf(d->type);
        o.unit = UnitOf(d->unit);
        o.count = IsNumeric(d->type) ? WordCount(*d) : 1;
        o.active = SANE_OPTION_IS_ACTIVE(d->cap);
        o.settable = SANE_OPTION_IS_SETTABLE(d->cap);
        o.automatic = (d->cap & SANE_CAP_AUTOMATIC) != 0;
        o.advanced = (d->cap & SANE_CAP_ADVANCED) != 0;
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range != nullptr) {
            o.constraint = ScanConstraint::Range;
            o.minimum = FromWord(d->type, d->constraint.range->min);
            o.maximum = FromWord(d->type, d->constraint.range->max);
            o.quantum = FromWord(d->type, d->constraint.range->quant);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr) {
            o.constraint = ScanConstraint::NumberList;
            // word_list[0] holds the list's length and the values follow it.
            const SANE_Int n = std::clamp<SANE_Int>(d->constraint.word_list[0], 0, kMaxOptions);
            for (SANE_Int k = 1; k <= n; ++k)
                o.numbers.push_back(FromWord(d->type, d->constraint.word_list[k]));
        } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST &&
                   d->constraint.string_list != nullptr) {
            o.constraint = ScanConstraint::StringList;
            // The string list ends at a null pointer, read at most kMaxOptions deep.
            for (int k = 0; k < kMaxOptions && d->constraint.string_list[k] != nullptr; ++k)
                o.strings.emplace_back(d->constraint.string_list[k]);
        }
        // Values are read only for active options the device can report (SANE_CAP_SOFT_DETECT)
        // that have a usable size and hold a number or a string; the rest keep empty values.
        const bool readable = o.active && (d->cap & SANE_CAP_SOFT_DETECT) && UsableSize(*d) &&
                              (IsNumeric(d->type) || d->type == SANE_TYPE_STRING);
        if (readable) {
            std::vector<SANE_Word> buffer(static_cast<std::size_t>(d->size) / sizeof(SANE_Word) + 1, 0);
            if (sane_control_option(Handle(m_handle), i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) ==
                SANE_STATUS_GOOD) {
                if (d->type == SANE_TYPE_STRING) {
                    const char* text = reinterpret_cast<const char*>(buffer.data());
                    // strnlen stops at the option size, so a string without a terminator ends
                    // there.
                    o.text.assign(text, strnlen(text, static_cast<std::size_t>(d->size)));
                } else {
                    for (int k = 0; k < o.count; ++k)
                        o.values.push_back(FromWord(d->type, buffer[static_cast<std::size_t>(k)]));
                }
            }
        }
        options.push_back(std::move(o));
    }
    return options;
}

ScanOptionResult SaneSession::SetOption(int index, const ScanOptionValue& value) {
    ScanOptionResult result;
    const SANE_Option_Descriptor* d =
        index > 0 ? sane_get_option_descriptor(Handle(m_handle), index) : nullptr;
    // Index 0 and inactive or read-only options are refused with ok left false.
    if (d == nullptr || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return result;
    std::vector<SANE_Word> buffer(
        UsableSize(*d) ? static_cast<std::size_t>(d->size) / sizeof(SANE_Word) + 1 : 1, 0);
    if (IsNumeric(d->type)) {
        if (value.numbers.empty() || !UsableSize(*d))
            return result;
        // An array keeps its other values when fewer are given.
        const int n = WordCount(*d);
        // A 4-word option given {1, 2} sends 1, 2 and the two current values just read; numbers
        // beyond the option's word count are dropped.
        if (n > 1)
            sane_control_option(Handle(m_handle), index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
        for (int k = 0; k < n && k < static_cast<int>(value.numbers.size()); ++k)
            buffer[static_cast<std::size_t>(k)] = ToWord(d->type, value.numbers[static_cast<std::size_t>(k)]);
    } else if (d->type == SANE_TYPE_STRING) {
        if (!UsableSize(*d))
            return result;
        // At most size − 1 bytes are copied, and the zeroed buffer ends the string.
        const std::size_t room = static_cast<std::size_t>(d->size) - 1;
        std::memcpy(buffer.data(), value.text.data(), std::min(room, value.text.size()));
    } else if (d->type != SANE_TYPE_BUTTON) {
        return result; // a group holds no value
    }
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(Handle(m_handle), index, SANE_ACTION_SET_VALUE,
                            d->type == SANE_TYPE_BUTTON ? nullptr : buffer.data(), &info);
    result.ok = status == SANE_STATUS_GOOD;
    result.inexact = (info & SANE_INFO_INEXACT) != 0;
    result.reloadOptions = (info & SANE_INFO_RELOAD_OPTIONS) != 0;
    // Records the value as given, even when SANE reports that it was set inexactly.
    if (result.ok && d->type != SANE_TYPE_BUTTON)
        RecordChange(Text(d->name), value);
    return result;
}

ScanOptionResult SaneSession::SetOptionAuto(int index) {
    ScanOptionResult result;
    const SANE_Option_Descriptor* d =
        index > 0 ? sane_get_option_descriptor(Handle(m_handle), index) : nullptr;
    // Needs SANE_CAP_AUTOMATIC and a settable option; whether the option is active is not checked.
    if (d == nullptr || !(d->cap & SANE_CAP_AUTOMATIC) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return result;
    SANE_Int info = 0;
    result.ok = sane_control_option(Handle(m_handle), index, SANE_ACTION_SET_AUTO, nullptr, &info) ==
                SANE_STATUS_GOOD;
    result.inexact = (info & SANE_INFO_INEXACT) != 0;
    result.reloadOptions = (info & SANE_INFO_RELOAD_OPTIONS) != 0;
    if (result.ok)
        RecordChange(Text(d->name), ScanOptionValue{});
    return result;
}

double SaneSession::Resolution() {
    // Reads every option to find the resolution; 0 when it is missing, inactive or was not read.
    const std::vector<ScanOption> options = GetOptions();
    const ScanOption* o = FindScanOption(options, SANE_NAME_SCAN_RESOLUTION);
    return o != nullptr && o->active && !o->values.empty() ? o->values.front() : 0.0;
}

ScanStatus SaneSession::ScanToFile(const std::string& path) {
    if (path.empty())
        return ScanStatus::Failed;
    const double dpi = Resolution();
    const SANE_Status started = sane_start(Handle(m_handle));
    // The guard is made even when the start failed, so sane_cancel follows every sane_start.
    CancelOnExit cancel{Handle(m_handle)};
    if (started != SANE_STATUS_GOOD)
        return StatusOf(started);
    SANE_Parameters p{};
    if (sane_get_parameters(Handle(m_handle), &p) != SANE_STATUS_GOOD)
        return ScanStatus::Failed;
    switch (p.format) {
    case SANE_FRAME_GRAY:
    case SANE_FRAME_RGB:
        return ScanSinglePass(Handle(m_handle), path, p, dpi);
    case SANE_FRAME_RED:
    case SANE_FRAME_GREEN:
    case SANE_FRAME_BLUE:
        return ScanThreePass(Handle(m_handle), path, dpi);
    default:
        return ScanStatus::Failed; // compressed and infrared frames are not pictures we store
    }
}
