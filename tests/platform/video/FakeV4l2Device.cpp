/*
 * Emulates a V4L2 capture device in memory, answering VIDIOC requests from a State of formats,
 * sizes, controls and menus and keeping the current format in m_pix. Buffers follow the usual
 * order: REQBUFS allocates, QUERYBUF gives mmap offsets that Map turns back into memory, QBUF
 * queues and STREAMON starts. PushFrame, driven by the test, fills the oldest queued buffer, moves
 * it to the done list and adds one to an eventfd; DQBUF takes a done buffer and one count. One
 * mutex guards every public entry point.
 */
#include "FakeV4l2Device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Buffer i's mmap offset is i * 4096, and Map divides it back: offset 8192 means buffer 2.
constexpr std::uint32_t kPage = 4096;

// Bytes per pixel of the first plane: 3 for packed RGB, 1 for grey and the luma plane of NV12 and
// YUV420, and 2 for everything else, including YUYV and H.264.
std::uint32_t BytesPerPixel(std::uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        return 3;
    case V4L2_PIX_FMT_GREY:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
        return 1;
    default:
        return 2;
    }
}

// Planar 4:2:0 adds half again for the chroma planes: a 640-byte row at 480 lines gives 640 * 480
// * 3 / 2 = 460800.
std::uint32_t ImageSize(std::uint32_t fourcc, std::uint32_t bpl, std::uint32_t h) {
    if (fourcc == V4L2_PIX_FMT_NV12 || fourcc == V4L2_PIX_FMT_YUV420)
        return bpl * h * 3 / 2;
    if (fourcc == V4L2_PIX_FMT_MJPEG)
        return bpl * h; // upper bound of a compressed frame
    return bpl * h;
}

// Zero-fills the field and copies at most width - 1 bytes, so the result always ends in a zero
// byte and longer text is cut.
void Name(std::uint8_t* field, std::size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width - 1, text.size()));
}

} // namespace

// EFD_SEMAPHORE makes each read take exactly one from the counter, so one read matches one pushed
// frame. EFD_NONBLOCK makes a read at zero fail with EAGAIN instead of waiting. Controls are
// sorted by id for the NEXT_CTRL walk in QUERYCTRL, and each starts at its default value.
FakeV4l2Device::FakeV4l2Device(State state)
    : m_state(std::move(state)), m_eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE)) {
    if (!m_state.formats.empty()) {
        const Format& f = m_state.formats.front();
        // The first format's first size becomes the starting format, passed through the same
        // fitting rules as S_FMT.
        FillPix(m_pix, f, f.sizes.front().first, f.sizes.front().second);
    }
    std::sort(m_state.controls.begin(), m_state.controls.end(),
              [](const v4l2_queryctrl& a, const v4l2_queryctrl& b) { return a.id < b.id; });
    for (const v4l2_queryctrl& c : m_state.controls)
        m_values[c.id] = c.default_value;
}

FakeV4l2Device::~FakeV4l2Device() {
    ::close(m_eventFd);
}

const FakeV4l2Device::Format* FakeV4l2Device::FindFormat(std::uint32_t fourcc) const {
    for (const Format& f : m_state.formats)
        if (f.fourcc == fourcc)
            return &f;
    return nullptr;
}

void FakeV4l2Device::FillPix(v4l2_pix_format& pix, const Format& format, std::uint32_t w,
                             std::uint32_t h) const {
    // For stepwise formats, sizes[0] is the minimum and sizes[1] the maximum; the size is clamped
    // and then rounded down to steps of 16 by 8. For example, 1000x700 in TypicalWebcam's MJPEG
    // range of 160x120 to 1280x720 becomes 992x696.
    if (format.stepwise) {
        w = std::clamp(w, format.sizes[0].first, format.sizes[1].first) / 16 * 16;
        h = std::clamp(h, format.sizes[0].second, format.sizes[1].second) / 8 * 8;
    } else {
        // The nearest discrete size, as drivers do.
        auto best = format.sizes.front();
        // Distance is the sum of the width and height differences, and strict < keeps the earliest
        // size on a tie. For 500x400 against 640x480 (220) and 320x240 (340), 640x480 wins.
        for (const auto& s : format.sizes)
            if (std::abs(int(s.first) - int(w)) + std::abs(int(s.second) - int(h)) <
                std::abs(int(best.first) - int(w)) + std::abs(int(best.second) - int(h)))
                best = s;
        w = best.first;
        h = best.second;
    }
    pix = {};
    pix.width = w;
    pix.height = h;
    pix.pixelformat = format.fourcc;
    pix.field = V4L2_FIELD_NONE;
    // Compressed MJPEG reports no row length, so sizeimage falls back to two bytes per pixel:
    // 992x696 gives 992 * 2 * 696 = 1380864. YUYV at 640x480 gives rows of 1280 and 614400 bytes.
    pix.bytesperline = w * BytesPerPixel(format.fourcc) + format.rowPadding;
    if (format.fourcc == V4L2_PIX_FMT_MJPEG)
        pix.bytesperline = 0;
    pix.sizeimage = ImageSize(format.fourcc, pix.bytesperline ? pix.bytesperline : w * 2, h);
    pix.colorspace = V4L2_COLORSPACE_SRGB;
}

// DoIoctl assumes this lock is held, so it is reached only through here.
int FakeV4l2Device::Ioctl(unsigned long request, void* arg) {
    std::lock_guard lock(m_mutex);
    return DoIoctl(request, arg);
}

int FakeV4l2Device::DoIoctl(unsigned long request, void* arg) {
    const auto fail = [](int error) {
        errno = error;
        return -1;
    };
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* caps = static_cast<v4l2_capability*>(arg);
        *caps = {};
        Name(caps->driver, sizeof caps->driver, "fake");
        Name(caps->card, sizeof caps->card, "Fake Camera");
        Name(caps->bus_info, sizeof caps->bus_info, "platform:fake");
        // capabilities carries V4L2_CAP_DEVICE_CAPS on top of the device's own bits, which
        // device_caps holds alone.
        caps->capabilities = m_state.capabilities | V4L2_CAP_DEVICE_CAPS;
        caps->device_caps = m_state.capabilities;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* desc = static_cast<v4l2_fmtdesc*>(arg);
        if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index >= m_state.formats.size())
            return fail(EINVAL);
        const Format& f = m_state.formats[desc->index];
        desc->pixelformat = f.fourcc;
        desc->flags = f.fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        Name(desc->description, sizeof desc->description, f.description);
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(arg);
        const Format* f = FindFormat(size->pixel_format);
        if (f == nullptr)
            return fail(EINVAL);
        if (f->stepwise) {
            // A stepwise range is a single entry at index 0, with steps of 16 and 8 matching
            // FillPix's rounding.
            if (size->index != 0)
                return fail(EINVAL);
            size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
            size->stepwise = {f->sizes[0].first,  f->sizes[1].first,  16,
                              f->sizes[0].second, f->sizes[1].second, 8};
            return 0;
        }
        if (size->index >= f->sizes.size())
            return fail(EINVAL);
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete = {f->sizes[size->index].first, f->sizes[size->index].second};
        return 0;
    }
    case VIDIOC_G_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        fmt->fmt.pix = m_pix;
        return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        // S_FMT is refused with EBUSY while streaming or while buffers exist, and REQBUFS with a
        // count of 0 empties them. TRY_FMT runs the same fitting but leaves m_pix alone.
        if (request == VIDIOC_S_FMT && (m_streaming || !m_buffers.empty()))
            return fail(EBUSY);
        if (request == VIDIOC_S_FMT && m_state.refuseFormat)
            return fail(EINVAL);
        const Format* f = FindFormat(fmt->fmt.pix.pixelformat);
        if (f == nullptr)
            f = FindFormat(m_pix.pixelformat); // drivers fall back to a format they have
        v4l2_pix_format pix{};
        FillPix(pix, *f, fmt->fmt.pix.width, fmt->fmt.pix.height);
        fmt->fmt.pix = pix;
        if (request == VIDIOC_S_FMT)
            m_pix = pix;
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        // With NEXT_CTRL the answer is the first control whose id exceeds the given one, in
        // ascending order because the constructor sorted them. The flag bits are stripped first,
        // so NEXT_CTRL alone returns the lowest control.
        const bool next = (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0;
        if (next && !m_state.nextCtrl)
            return fail(EINVAL);
        const std::uint32_t id = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        for (const v4l2_queryctrl& c : m_state.controls) {
            if (next ? c.id > id : c.id == id) {
                *q = c;
                return 0;
            }
        }
        return fail(EINVAL);
    }
    case VIDIOC_QUERYMENU: {
        auto* m = static_cast<v4l2_querymenu*>(arg);
        const auto it = m_state.menus.find(m->id);
        // An empty name counts as a missing entry, so the menu skips that index.
        if (it == m_state.menus.end() || m->index >= it->second.size() || it->second[m->index].empty())
            return fail(EINVAL);
        Name(m->name, sizeof m->name, it->second[m->index]);
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* c = static_cast<v4l2_control*>(arg);
        const auto it = m_values.find(c->id);
        if (it == m_values.end())
            return fail(EINVAL);
        c->value = it->second;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* c = static_cast<v4l2_control*>(arg);
        for (const v4l2_queryctrl& q : m_state.controls) {
            if (q.id != c->id)
                continue;
            // Only the read-only flag and the range are checked: in TypicalWebcam, Gain gives
            // EACCES and Brightness 300 gives ERANGE.
            if (q.flags & V4L2_CTRL_FLAG_READ_ONLY)
                return fail(EACCES);
            if (c->value < q.minimum || c->value > q.maximum)
                return fail(ERANGE);
            m_values[c->id] = c->value;
            return 0;
        }
        return fail(EINVAL);
    }
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (r->memory != V4L2_MEMORY_MMAP)
            return fail(EINVAL);
        // The buffers cannot be replaced while streaming or while any buffer is still mapped,
        // since Map handed out pointers into them. Each new buffer holds sizeimage bytes of the
        // current format.
        if (m_streaming || m_mapped != 0)
            return fail(EBUSY);
        m_buffers.assign(r->count, std::vector<std::uint8_t>(m_pix.sizeimage));
        m_bytesUsed.assign(r->count, 0);
        m_flags.assign(r->count, 0);
        m_queued.clear();
        m_done.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= m_buffers.size())
            return fail(EINVAL);
        b->length = static_cast<std::uint32_t>(m_buffers[b->index].size());
        b->m.offset = b->index * kPage;
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= m_buffers.size() ||
            std::find(m_queued.begin(), m_queued.end(), b->index) != m_queued.end())
            return fail(EINVAL);
        m_queued.push_back(b->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // An error injected by FailDequeue stays set, so every later DQBUF fails with it.
        if (m_state.dqbufErrno != 0)
            return fail(m_state.dqbufErrno);
        std::uint64_t token;
        // m_done is checked before reading, so the eventfd count is not consumed when no frame is
        // ready; a read at zero fails without blocking.
        if (!m_streaming || m_done.empty() || ::read(m_eventFd, &token, sizeof token) != sizeof token)
            return fail(EAGAIN);
        const std::uint32_t index = m_done.front();
        m_done.pop_front();
        b->index = index;
        b->bytesused = m_bytesUsed[index];
        b->flags = m_flags[index];
        b->length = static_cast<std::uint32_t>(m_buffers[index].size());
        return 0;
    }
    case VIDIOC_STREAMON:
        if (m_buffers.empty())
            return fail(EINVAL);
        m_streaming = true;
        ++m_streamOn;
        return 0;
    // Drains the eventfd one count per read until it is empty, then forgets the queued and done
    // buffers. It succeeds and counts even when not streaming.
    case VIDIOC_STREAMOFF: {
        m_streaming = false;
        ++m_streamOff;
        std::uint64_t token;
        while (::read(m_eventFd, &token, sizeof token) > 0) {
        }
        m_queued.clear();
        m_done.clear();
        return 0;
    }
    default:
        return fail(ENOTTY);
    }
}

// The length must equal the whole buffer. The pointer stays valid until REQBUFS reassigns the
// buffers, which it refuses while m_mapped is nonzero.
void* FakeV4l2Device::Map(std::size_t length, off_t offset) {
    std::lock_guard lock(m_mutex);
    const std::size_t index = static_cast<std::size_t>(offset) / kPage;
    if (index >= m_buffers.size() || length != m_buffers[index].size())
        return nullptr;
    ++m_mapped;
    return m_buffers[index].data();
}

// Only the count changes: the pointer and length are not checked, and the count never drops below
// zero.
void FakeV4l2Device::Unmap(void*, std::size_t) {
    std::lock_guard lock(m_mutex);
    if (m_mapped > 0)
        --m_mapped;
}

// fill runs under the mutex, so it must not call back into this device. It gets the row length,
// width and height of the current format (row length 0 for MJPEG) and writes into a zeroed buffer.
// bytesused is always the full sizeimage, and the error flag applies to this one frame only.
bool FakeV4l2Device::PushFrame(
    const std::function<void(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t)>& fill) {
    std::lock_guard lock(m_mutex);
    if (!m_streaming || m_queued.empty())
        return false;
    const std::uint32_t index = m_queued.front();
    m_queued.pop_front();
    std::fill(m_buffers[index].begin(), m_buffers[index].end(), 0);
    fill(m_buffers[index].data(), m_pix.bytesperline, m_pix.width, m_pix.height);
    m_bytesUsed[index] = m_pix.sizeimage;
    m_flags[index] = m_state.flagNextFrameError ? V4L2_BUF_FLAG_ERROR : 0;
    m_state.flagNextFrameError = false;
    m_done.push_back(index);
    const std::uint64_t one = 1;
    return ::write(m_eventFd, &one, sizeof one) == sizeof one;
}

void FakeV4l2Device::FailDequeue(int error) {
    std::lock_guard lock(m_mutex);
    m_state.dqbufErrno = error;
    const std::uint64_t one = 1;
    // The count wakes a poller so that it calls DQBUF and meets the error.
    [[maybe_unused]] auto n = ::write(m_eventFd, &one, sizeof one); // wake the poller
}

void FakeV4l2Device::RefuseFormats(bool refuse) {
    std::lock_guard lock(m_mutex);
    m_state.refuseFormat = refuse;
}

void FakeV4l2Device::FlagNextFrameError() {
    std::lock_guard lock(m_mutex);
    m_state.flagNextFrameError = true;
}

v4l2_pix_format FakeV4l2Device::CurrentFormat() const {
    std::lock_guard lock(m_mutex);
    return m_pix;
}

std::int32_t FakeV4l2Device::ControlValue(std::uint32_t id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(id);
    return it == m_values.end() ? -1 : it->second;
}

int FakeV4l2Device::StreamOnCount() const {
    std::lock_guard lock(m_mutex);
    return m_streamOn;
}

int FakeV4l2Device::StreamOffCount() const {
    std::lock_guard lock(m_mutex);
    return m_streamOff;
}

std::size_t FakeV4l2Device::MappedBuffers() const {
    std::lock_guard lock(m_mutex);
    return m_mapped;
}

bool FakeV4l2Device::Streaming() const {
    std::lock_guard lock(m_mutex);
    return m_streaming;
}

// The YUYV format comes first, so a new device starts at YUYV 640x480; H.264 falls to
// BytesPerPixel's default of 2.
FakeV4l2Device::State TypicalWebcam() {
    FakeV4l2Device::State state;
    state.formats = {
        {V4L2_PIX_FMT_YUYV, "YUYV 4:2:2", {{640, 480}, {320, 240}}, false, 0},
        {V4L2_PIX_FMT_MJPEG, "Motion-JPEG", {{160, 120}, {1280, 720}}, true, 0},
        {V4L2_PIX_FMT_H264, "H.264", {{1920, 1080}}, false, 0},
    };
    const auto control = [](std::uint32_t id, std::uint32_t type, const char* name, std::int32_t min,
                            std::int32_t max, std::int32_t step, std::int32_t def, std::uint32_t flags) {
        v4l2_queryctrl q{};
        q.id = id;
        q.type = type;
        Name(q.name, sizeof q.name, name);
        q.minimum = min;
        q.maximum = max;
        q.step = step;
        q.default_value = def;
        q.flags = flags;
        return q;
    };
    // The list covers the flag cases: a class control marked both read-only and write-only, plus a
    // disabled, an inactive and a read-only control.
    state.controls = {
        control(V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0, 0, 0,
                V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY),
        control(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", 0, 255, 1, 128, 0),
        control(V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 100, 10, 50,
                V4L2_CTRL_FLAG_DISABLED),
        control(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1,
                0),
        control(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 3, 1, 1, 0),
        control(V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER, "White Balance Temperature", 2800,
                6500, 100, 4600, V4L2_CTRL_FLAG_INACTIVE),
        control(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 10, 1, 3, V4L2_CTRL_FLAG_READ_ONLY),
    };
    // Index 2 is empty, so QUERYMENU gives EINVAL for it, while 0, 1 and 3 return names.
    state.menus[V4L2_CID_POWER_LINE_FREQUENCY] = {"Disabled", "50 Hz", "", "Auto"};
    return state;
}
