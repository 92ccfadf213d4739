/*
 * Wraps an opened V4L2 device as a video source. Open checks the capabilities, builds a
 * libv4lconvert converter that queries the device through the same V4l2Io, then picks and
 * configures a starting format. Configure keeps the format the device accepted, plus a BGR24 copy
 * of it that sets the size of the conversion and output buffers. Start maps and queues the
 * buffers, turns streaming on and runs Run on a thread of its own; Run polls the device and an
 * eventfd, and hands each dequeued buffer to Deliver, which converts the frame and stores it
 * bottom-up in m_frame. Stop signals the eventfd, joins the thread, stops streaming and unmaps the
 * buffers.
 */
#include "platform/video/V4l2Source.h"

#include "platform/video/FrameLayout.h"
#include "platform/video/V4l2Backend.h"
#include "platform/video/V4l2Formats.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace {

// This count is requested from REQBUFS; the driver may grant a different one, and MapBuffers uses
// the count it granted.
constexpr std::uint32_t kBufferCount = 4;
// This cap keeps a driver that never ends its enumeration from looping without end.
constexpr int kMaxListed = 64; // formats, sizes and menu entries read per item
// Upper bound on the NEXT_CTRL queries that GetControls makes.
constexpr int kMaxControls = 256;
// Run ends the stream after this many failures in a row; each successful dequeue resets the count
// to zero.
constexpr int kMaxConsecutiveErrors = 10;

// libv4lconvert asks the device about its formats and controls through these, so the converter
// sees the same device (real or emulated) as the source.
int IoctlThunk(void* priv, int /*fd*/, unsigned long request, void* arg) {
    return static_cast<V4l2Io*>(priv)->Ioctl(request, arg);
}
// The converter is never given read or write access to the device; both calls fail with EINVAL.
ssize_t ReadThunk(void*, int, void*, size_t) {
    errno = EINVAL;
    return -1;
}
ssize_t WriteThunk(void*, int, const void*, size_t) {
    errno = EINVAL;
    return -1;
}
const libv4l_dev_ops kConverterOps = [] {
    // Value-initialised, so any member not set below stays null.
    libv4l_dev_ops ops{};
    ops.ioctl = IoctlThunk;
    ops.read = ReadThunk;
    ops.write = WriteThunk;
    return ops;
}();

// Driver text fields need not end in a zero byte. strnlen stops at the field width, so a 32-byte
// name that fills the whole field gives 32 characters and reads nothing past the field.
std::string FieldText(const std::uint8_t* field, std::size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, width));
}

// Rejects zero sides and any side above framelayout::kMaxSide, so the buffers sized from a
// driver's width and height stay bounded.
bool SaneSize(std::uint32_t w, std::uint32_t h) {
    return w > 0 && h > 0 && w <= static_cast<std::uint32_t>(framelayout::kMaxSide) &&
           h <= static_cast<std::uint32_t>(framelayout::kMaxSide);
}

} // namespace

// The steps run in order: capability check, converter, eventfd, then format choice. Any failure
// returns null, and the unique_ptrs and the destructor release whatever was already made.
std::unique_ptr<V4l2Source> V4l2Source::Open(VideoDeviceInfo info, std::unique_ptr<V4l2Io> io) {
    if (!io)
        return nullptr;
    v4l2_capability caps{};
    if (io->Ioctl(VIDIOC_QUERYCAP, &caps) < 0 || !V4l2Backend::IsCaptureDevice(caps))
        return nullptr;
    // The poll descriptor serves as the converter's fd and the V4l2Io as its private data, so
    // IoctlThunk sends the converter's queries through m_io. The destructor destroys the converter
    // in its body, before the member m_io is destroyed.
    v4lconvert_data* converter = v4lconvert_create_with_dev_ops(io->PollFd(), io.get(), &kConverterOps);
    if (converter == nullptr)
        return nullptr;
    std::unique_ptr<V4l2Source> source(new V4l2Source(std::move(info), std::move(io), converter));
    // The eventfd made in the constructor failed.
    if (source->m_wakeFd < 0)
        return nullptr;
    // The device's own format is read before any format is set, so that ChooseFormat can keep it.
    const auto chosen = v4l2formats::ChooseFormat(source->GetFormats(), source->ReadDeviceFormat());
    if (!chosen || !source->Configure(*chosen))
        return nullptr;
    return source;
}

// The eventfd is non-blocking so that Start can drain it until it is empty without blocking.
V4l2Source::V4l2Source(VideoDeviceInfo info, std::unique_ptr<V4l2Io> io, v4lconvert_data* converter)
    : m_info(std::move(info)), m_io(std::move(io)), m_converter(converter),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

V4l2Source::~V4l2Source() {
    // Stopping comes first, so the streaming thread has ended before the converter it uses is
    // destroyed.
    Stop();
    v4lconvert_destroy(m_converter);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// Produces one VideoFormat for each convertible pixel format and frame size. A format adds its
// discrete sizes, or the sizes that ExpandStepwise derives from its range, or, when the driver
// lists no size, the device's current size if the pixel format matches.
std::vector<VideoFormat> V4l2Source::GetFormats() {
    std::vector<VideoFormat> formats;
    const std::optional<VideoFormat> current = ReadDeviceFormat();
    for (int i = 0; i < kMaxListed; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = static_cast<std::uint32_t>(i);
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Enumeration ends at the first index that fails.
        if (m_io->Ioctl(VIDIOC_ENUM_FMT, &desc) < 0)
            break;
        if (!v4l2formats::IsConvertible(desc.pixelformat))
            continue;
        const std::string description = FieldText(desc.description, sizeof desc.description);
        const std::size_t before = formats.size();
        for (int s = 0; s < kMaxListed; ++s) {
            v4l2_frmsizeenum size{};
            size.index = static_cast<std::uint32_t>(s);
            size.pixel_format = desc.pixelformat;
            if (m_io->Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                if (SaneSize(size.discrete.width, size.discrete.height))
                    formats.push_back({desc.pixelformat, description,
                                       static_cast<std::int32_t>(size.discrete.width),
                                       static_cast<std::int32_t>(size.discrete.height)});
                continue;
            }
            const auto& sw = size.stepwise;
            // Every range bound, the steps included, is clamped before the cast to int32. A driver
            // value such as 0xFFFFFFFF therefore becomes kMaxSide instead of a negative number.
            const auto clampSide = [](std::uint32_t v) {
                return static_cast<std::int32_t>(std::min<std::uint32_t>(v, framelayout::kMaxSide));
            };
            for (const auto& [w, h] : v4l2formats::ExpandStepwise(
                     clampSide(sw.min_width), clampSide(sw.max_width), clampSide(sw.step_width),
                     clampSide(sw.min_height), clampSide(sw.max_height), clampSide(sw.step_height)))
                formats.push_back({desc.pixelformat, description, w, h});
            break; // a range is the only entry
        }
        // A driver without frame-size enumeration offers its format at the size it holds.
        if (formats.size() == before && current && current->pixelFormat == desc.pixelformat)
            formats.push_back({desc.pixelformat, description, current->width, current->height});
    }
    return formats;
}

// The description is the fourcc text, not the driver's own. Returns null when G_FMT fails or the
// size is out of range.
std::optional<VideoFormat> V4l2Source::ReadDeviceFormat() {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_io->Ioctl(VIDIOC_G_FMT, &fmt) < 0 || !SaneSize(fmt.fmt.pix.width, fmt.fmt.pix.height))
        return std::nullopt;
    return VideoFormat{fmt.fmt.pix.pixelformat, FourccToString(fmt.fmt.pix.pixelformat),
                       static_cast<std::int32_t>(fmt.fmt.pix.width),
                       static_cast<std::int32_t>(fmt.fmt.pix.height)};
}

std::optional<VideoFormat> V4l2Source::GetCurrentFormat() {
    const auto& pix = m_sourceFormat.fmt.pix;
    // The width stays 0 until Configure succeeds, so 0 means no format has been configured yet.
    if (pix.width == 0)
        return std::nullopt;
    // The driver's description is looked up through GetFormats, which queries the device again;
    // the fourcc text is kept when the format is not listed.
    std::string description = FourccToString(pix.pixelformat);
    for (const VideoFormat& f : GetFormats())
        if (f.pixelFormat == pix.pixelformat) {
            description = f.description;
            break;
        }
    return VideoFormat{pix.pixelformat, description, static_cast<std::int32_t>(pix.width),
                       static_cast<std::int32_t>(pix.height)};
}

bool V4l2Source::SetFormat(const VideoFormat& format) {
    if (m_running.load())
        return false;
    Stop(); // the remains of a stream that ended by itself
    return Configure(format);
}

// The driver may change the requested size or format in its S_FMT answer. The changed answer is
// what is kept, so the stored size can differ from the requested one, but it must still be
// convertible and of a sane size.
bool V4l2Source::Configure(const VideoFormat& format) {
    if (!v4l2formats::IsConvertible(format.pixelFormat) || format.width <= 0 || format.height <= 0)
        return false;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<std::uint32_t>(format.width);
    fmt.fmt.pix.height = static_cast<std::uint32_t>(format.height);
    fmt.fmt.pix.pixelformat = format.pixelFormat;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    const bool accepted = m_io->Ioctl(VIDIOC_S_FMT, &fmt) == 0 &&
                          v4l2formats::IsConvertible(fmt.fmt.pix.pixelformat) &&
                          SaneSize(fmt.fmt.pix.width, fmt.fmt.pix.height);
    if (!accepted) {
        // Put back what was streaming before, so the source stays usable.
        if (m_sourceFormat.fmt.pix.width != 0) {
            // A copy is passed because S_FMT writes its answer back into its argument.
            v4l2_format previous = m_sourceFormat;
            m_io->Ioctl(VIDIOC_S_FMT, &previous);
        }
        return false;
    }
    // The BGR24 copy keeps the width and height but has packed rows: a width of 640 and a height
    // of 480 give a bytesperline of 1920 and a sizeimage of 921600.
    m_sourceFormat = fmt;
    m_bgrFormat = fmt;
    auto& bgr = m_bgrFormat.fmt.pix;
    bgr.pixelformat = V4L2_PIX_FMT_BGR24;
    bgr.field = V4L2_FIELD_NONE;
    bgr.bytesperline = bgr.width * 3;
    bgr.sizeimage = bgr.bytesperline * bgr.height;
    // m_bgr and m_frame are sized only here, while not streaming, so Deliver writes into them
    // without reallocating.
    m_bgr.assign(bgr.sizeimage, 0);
    m_frame.assign(framelayout::DibStride(static_cast<std::int32_t>(bgr.width)) * bgr.height, 0);
    return true;
}

// Walks the controls with NEXT_CTRL, where each query returns the first control after q.id. add
// skips disabled controls and types that are not offered, reads menu entries and the current
// value, and appends the rest.
std::vector<VideoControl> V4l2Source::GetControls() {
    std::vector<VideoControl> controls;
    const auto add = [&](const v4l2_queryctrl& q) {
        if (q.flags & V4L2_CTRL_FLAG_DISABLED)
            return;
        VideoControl c;
        switch (q.type) {
        case V4L2_CTRL_TYPE_INTEGER:
            c.type = VideoControlType::Integer;
            break;
        case V4L2_CTRL_TYPE_BOOLEAN:
            c.type = VideoControlType::Boolean;
            break;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            c.type = VideoControlType::Menu;
            break;
        case V4L2_CTRL_TYPE_BUTTON:
            c.type = VideoControlType::Button;
            break;
        default:
            return; // classes, 64-bit, strings and compound controls are not offered
        }
        c.id = q.id;
        c.name = FieldText(q.name, sizeof q.name);
        c.minimum = q.minimum;
        c.maximum = q.maximum;
        c.step = std::max(1, q.step);
        c.defaultValue = q.default_value;
        c.readOnly = (q.flags & V4L2_CTRL_FLAG_READ_ONLY) != 0;
        // Controls that the driver marks as grabbed are shown as inactive, together with those it
        // marks inactive.
        c.inactive = (q.flags & (V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_GRABBED)) != 0;
        if (c.type == VideoControlType::Menu) {
            // The index starts at the minimum but never below 0. It is 64-bit, so the i <= maximum
            // test still ends when maximum is INT32_MAX. Integer menus are labelled with their
            // value in decimal, text menus with their name.
            for (std::int64_t i = std::max(0, q.minimum); i <= q.maximum && c.menu.size() < kMaxListed; ++i) {
                v4l2_querymenu m{};
                m.id = q.id;
                m.index = static_cast<std::uint32_t>(i);
                if (m_io->Ioctl(VIDIOC_QUERYMENU, &m) < 0)
                    continue; // menus may have gaps
                c.menu.emplace_back(static_cast<std::int32_t>(i), q.type == V4L2_CTRL_TYPE_MENU
                                                                      ? FieldText(m.name, sizeof m.name)
                                                                      : std::to_string(m.value));
            }
        }
        // Buttons and write-only controls have no value to read. When G_CTRL fails, the control
        // shows its default instead.
        if (c.type != VideoControlType::Button && !(q.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
            v4l2_control value{};
            value.id = q.id;
            c.value = m_io->Ioctl(VIDIOC_G_CTRL, &value) == 0 ? value.value : q.default_value;
        }
        controls.push_back(std::move(c));
    };

    v4l2_queryctrl q{};
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    int listed = 0;
    // listed counts the queries made, so it is still 1 after the loop only when the very first
    // query failed.
    while (listed++ < kMaxControls && m_io->Ioctl(VIDIOC_QUERYCTRL, &q) == 0) {
        add(q);
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    if (listed == 1) {
        // A driver without NEXT_CTRL: ask for the user controls one by one.
        for (std::uint32_t id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id) {
            v4l2_queryctrl one{};
            one.id = id;
            if (m_io->Ioctl(VIDIOC_QUERYCTRL, &one) == 0)
                add(one);
        }
    }
    return controls;
}

// Reads all controls again to find the id, so the range and read-only flag come from the driver's
// current answer. Unknown ids and read-only controls fail; inactive controls are still written,
// with the value clamped by ClampControlValue.
bool V4l2Source::SetControl(std::uint32_t id, std::int32_t value) {
    for (const VideoControl& c : GetControls()) {
        if (c.id != id)
            continue;
        if (c.readOnly)
            return false;
        v4l2_control set{};
        set.id = id;
        set.value = ClampControlValue(c, value);
        return m_io->Ioctl(VIDIOC_S_CTRL, &set) == 0;
    }
    return false;
}

// Each granted buffer is queried, mapped and queued in turn. A buffer is recorded before it is
// queued, so on any failure every mapping made so far is still in m_buffers for ReleaseBuffers to
// undo.
bool V4l2Source::MapBuffers() {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // A granted count of 0 means the device offers no mmap streaming.
    if (m_io->Ioctl(VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
        return false;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (m_io->Ioctl(VIDIOC_QUERYBUF, &buffer) < 0)
            return false;
        void* address = m_io->Map(buffer.length, static_cast<off_t>(buffer.m.offset));
        if (address == nullptr)
            return false;
        m_buffers.push_back({address, buffer.length});
        if (m_io->Ioctl(VIDIOC_QBUF, &buffer) < 0)
            return false;
    }
    return true;
}

// REQBUFS with a count of 0 frees the driver's buffers. It is sent even when nothing was mapped,
// and its result is ignored.
void V4l2Source::ReleaseBuffers() {
    for (const MappedBuffer& b : m_buffers)
        m_io->Unmap(b.address, b.length);
    m_buffers.clear();
    v4l2_requestbuffers request{};
    request.count = 0;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    m_io->Ioctl(VIDIOC_REQBUFS, &request);
}

bool V4l2Source::Start(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview) {
    if (m_running.load())
        return false;
    Stop(); // the remains of a stream that ended by itself or was stopped from its callback
    if (!MapBuffers()) {
        ReleaseBuffers();
        return false;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_io->Ioctl(VIDIOC_STREAMON, &type) < 0) {
        ReleaseBuffers();
        return false;
    }
    // Drains any wake-ups left by an earlier Stop; otherwise Run would find the eventfd readable
    // and end at once.
    std::uint64_t drained;
    while (::read(m_wakeFd, &drained, sizeof drained) > 0) {
    }
    // The frame size is published before m_running is set and the thread starts.
    m_frameWidth = static_cast<std::int32_t>(m_sourceFormat.fmt.pix.width);
    m_frameHeight = static_cast<std::int32_t>(m_sourceFormat.fmt.pix.height);
    m_running = true;
    try {
        m_thread = std::thread(&V4l2Source::Run, this, std::move(onFrame), std::move(preview));
    } catch (const std::system_error&) {
        m_running = false; // no thread could be made: stop streaming and report that it did not start
        m_io->Ioctl(VIDIOC_STREAMOFF, &type);
        ReleaseBuffers();
        return false;
    }
    return true;
}

// Writing to the eventfd makes Run's poll return and leave its loop. The join waits for Run to end
// before streaming is turned off and the buffers are unmapped, so Run never touches an unmapped
// buffer. With no thread, only the flags and the size are reset.
void V4l2Source::Stop() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        if (m_thread.get_id() == std::this_thread::get_id()) {
            // Called from a frame callback: the thread ends after it, the next Stop tears down.
            m_running = false;
            return;
        }
        m_thread.join();
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        m_io->Ioctl(VIDIOC_STREAMOFF, &type);
        ReleaseBuffers();
    }
    m_running = false;
    m_frameWidth = 0;
    m_frameHeight = 0;
}

void V4l2Source::Run(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview) {
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t sequence = 0;
    int errors = 0;
    // Slot 0 is the device and slot 1 the wake eventfd. The one-second timeout only repeats the
    // loop.
    pollfd fds[2] = {{m_io->PollFd(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    while (errors < kMaxConsecutiveErrors) {
        const int ready = ::poll(fds, 2, 1000);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A stop request is checked first, so it wins even when a frame is also ready.
        if (fds[1].revents != 0)
            break; // stop requested
        if (ready == 0)
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (m_io->Ioctl(VIDIOC_DQBUF, &buffer) < 0) {
            if (errno == ENODEV)
                break; // unplugged
            // EAGAIN without an error event on the device is a wake-up with no frame, and it is
            // not counted as an error.
            if (errno != EAGAIN || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                ++errors;
            continue;
        }
        errors = 0;
        // An index outside the mapped buffers counts as an error, and that buffer is not queued
        // again.
        if (buffer.index >= m_buffers.size()) {
            ++errors;
            continue;
        }
        const double sampleTime =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // sequence advances only for delivered frames, so the callback sees 0, 1, 2 and so on
        // without gaps even when frames are dropped.
        if (Deliver(buffer, onFrame, preview.get(), sequence, sampleTime))
            ++sequence;
        else
            ++m_dropped;
        if (m_io->Ioctl(VIDIOC_QBUF, &buffer) < 0)
            ++errors;
    }
    // Also cleared when Run ends by itself, whether through errors, unplugging or a failing poll.
    // The thread is still joinable then, and the next Start, SetFormat or Stop joins it and tears
    // the stream down.
    m_running = false;
}

// Takes the rows from the converter's output in m_bgr, or straight from the mapped buffer when no
// conversion is needed, then CopyRowsBottomUp writes them into m_frame bottom row first.
bool V4l2Source::Deliver(const v4l2_buffer& buffer, const FrameCallback& onFrame, PreviewBuffer* preview,
                         std::uint64_t sequence, double sampleTime) {
    if (buffer.flags & V4L2_BUF_FLAG_ERROR)
        return false;
    const MappedBuffer& mapped = m_buffers[buffer.index];
    // A bytesused of 0 is taken as a full buffer, and the length used never exceeds the mapping.
    std::size_t used = buffer.bytesused != 0 ? buffer.bytesused : mapped.length;
    used = std::min(used, mapped.length);
    const auto& pix = m_bgrFormat.fmt.pix;
    const auto width = static_cast<std::int32_t>(pix.width);
    const auto height = static_cast<std::int32_t>(pix.height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::uint8_t* rows = m_bgr.data();
    std::size_t rowStride = rowBytes;
    if (v4lconvert_needs_conversion(m_converter, &m_sourceFormat, &m_bgrFormat)) {
        // libv4lconvert reads some packed formats as if their rows had no padding: drop it first.
        unsigned char* input = static_cast<unsigned char*>(mapped.address);
        v4l2_format inputFormat = m_sourceFormat;
        const std::uint32_t bpp = v4l2formats::PackedBytesPerPixel(m_sourceFormat.fmt.pix.pixelformat);
        const std::size_t packedRow = static_cast<std::size_t>(bpp) * static_cast<std::size_t>(width);
        // With bpp 2, width 640 and bytesperline 1536, the first 1280 bytes of every 1536 are
        // copied. The frame must hold height-1 full strides plus one packed row: for a height of
        // 480 that is 479*1536+1280 bytes.
        if (bpp != 0 && m_sourceFormat.fmt.pix.bytesperline > packedRow) {
            const std::size_t srcStride = m_sourceFormat.fmt.pix.bytesperline;
            if (used < srcStride * static_cast<std::size_t>(height - 1) + packedRow)
                return false;
            m_packed.resize(packedRow * static_cast<std::size_t>(height));
            framelayout::CopyRows(input, srcStride, packedRow, height, m_packed.data(), packedRow);
            input = m_packed.data();
            used = m_packed.size();
            inputFormat.fmt.pix.bytesperline = static_cast<std::uint32_t>(packedRow);
            inputFormat.fmt.pix.sizeimage = static_cast<std::uint32_t>(m_packed.size());
        }
        const int converted =
            v4lconvert_convert(m_converter, &inputFormat, &m_bgrFormat, input, static_cast<int>(used),
                               m_bgr.data(), static_cast<int>(m_bgr.size()));
        // A negative or short result is a drop, because the converted frame must fill m_bgr.
        if (converted < 0 || static_cast<std::size_t>(converted) < m_bgr.size())
            return false;
    } else {
        // Already BGR24: take the rows straight from the buffer with the driver's own stride.
        rowStride = std::max<std::size_t>(m_sourceFormat.fmt.pix.bytesperline, rowBytes);
        // The last row needs no padding after it, hence height-1 strides plus one row.
        if (used < rowStride * static_cast<std::size_t>(height - 1) + rowBytes)
            return false;
        rows = static_cast<const std::uint8_t*>(mapped.address);
    }
    const std::size_t stride = framelayout::DibStride(width);
    if (!framelayout::CopyRowsBottomUp(rows, rowStride, rowBytes, height, m_frame.data(), stride))
        return false;
    VideoFrame frame;
    frame.data = m_frame.data();
    frame.size = m_frame.size();
    frame.width = width;
    frame.height = height;
    frame.stride = stride;
    frame.sampleTime = sampleTime;
    frame.sequence = sequence;
    // The callback runs before the preview. Both are given m_frame, which the next Deliver
    // overwrites.
    if (onFrame)
        onFrame(frame);
    if (preview)
        preview->Publish(frame);
    return true;
}
