#include "imagestore/MedianRun.h"

#include "platform/dib/Dib.h"
#include "platform/dib/DibFilters.h"
#include "platform/dib/DibView.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Beyond this many bytes of pixels (a 24-bit picture of 4000 x 3000 takes 36 MB) the two copies that
// the row tracking keeps are not worth their memory.
constexpr std::size_t kMaxCopiedBytes = std::size_t{64} << 20;

// The pixel rows of a picture (no padding), one after the other.
class RowCopy {
public:
    RowCopy(const DibView& view)
        : m_rowBytes(view.RowBytes()), m_bytes(m_rowBytes * std::size_t(view.height)) {
        for (std::int32_t y = 0; y < view.height; ++y)
            Take(view, y);
    }
    std::uint8_t* Row(std::int32_t y) { return m_bytes.data() + std::size_t(y) * m_rowBytes; }
    void Take(const DibView& view, std::int32_t y) { std::memcpy(Row(y), view.Row(y), m_rowBytes); }
    void Give(const DibView& view, std::int32_t y) { std::memcpy(view.Row(y), Row(y), m_rowBytes); }
    bool Same(const DibView& view, std::int32_t y) {
        return std::memcmp(Row(y), view.Row(y), m_rowBytes) == 0;
    }

private:
    std::size_t m_rowBytes;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace

void ApplyMedianFilters(CDib& picture, std::uint32_t count) {
    if (picture.IsEmpty() || count == 0)
        return;
    const std::int32_t height = picture.GetHeight();
    const auto stride = static_cast<std::ptrdiff_t>(picture.GetStride());
    const DibView whole{picture.GetWidth(), height, stride, picture.GetBits(), picture.GetBitCount() / 8};
    const auto rows = static_cast<std::size_t>(height);
    // One filter has no pass after it to spare work for; a picture too large for two more copies of
    // its pixels is filtered whole each time.
    if (count == 1 || whole.RowBytes() * rows > kMaxCopiedBytes) {
        for (std::uint32_t pass = 0; pass < count; ++pass)
            picture.MedianFilter();
        return;
    }

    // Pass k turns out(k - 1) into out(k), out(-1) being the picture given. Before pass k, `previous`
    // holds out(k - 1), `older` out(k - 2), and changedBefore the rows in which pass k - 1 changed
    // out(k - 2) (every row before the first pass, so that it filters them all).
    RowCopy previous(whole);
    RowCopy older = previous;
    std::vector<char> changedBefore(rows, 1);
    std::vector<char> changed(rows, 0);
    for (std::uint32_t pass = 0; pass < count; ++pass) {
        auto needed = [&](std::int32_t r) {
            return changedBefore[std::size_t(r)] || (r > 0 && changedBefore[std::size_t(r - 1)]) ||
                   (r + 1 < height && changedBefore[std::size_t(r + 1)]);
        };
        bool any = false;
        std::fill(changed.begin(), changed.end(), 0);
        for (std::int32_t y = 0; y < height;) {
            if (!needed(y)) {
                ++y;
                continue;
            }
            // A band of rows to filter, [first, last), filtered in a view with one unchanged row on
            // each side to give them their neighbours; those two rows are put back afterwards.
            const std::int32_t first = y;
            while (y < height && needed(y))
                ++y;
            const std::int32_t last = y;
            const std::int32_t top = std::max(first - 1, 0);
            const std::int32_t bottom = std::min(last + 1, height);
            dib::Median3x3(DibView{whole.width, bottom - top, stride, whole.Row(top), whole.channels});
            if (top < first)
                previous.Give(whole, top);
            if (bottom > last)
                previous.Give(whole, bottom - 1);
            for (std::int32_t r = first; r < last; ++r)
                if (!previous.Same(whole, r)) {
                    changed[std::size_t(r)] = 1;
                    any = true;
                }
        }
        if (!any)
            return; // the picture is its own median: every further pass leaves it as it is

        // out(k) equal to out(k - 2): the passes from here on alternate between out(k - 1) and out(k).
        // The two can differ only in rows that one of the last two passes changed.
        bool periodic = pass > 0;
        for (std::int32_t r = 0; periodic && r < height; ++r)
            if ((changed[std::size_t(r)] || changedBefore[std::size_t(r)]) && !older.Same(whole, r))
                periodic = false;
        if (periodic) {
            if ((count - pass - 1) % 2 != 0)
                for (std::int32_t r = 0; r < height; ++r)
                    if (changed[std::size_t(r)])
                        previous.Give(whole, r);
            return;
        }
        for (std::int32_t r = 0; r < height; ++r) {
            if (changedBefore[std::size_t(r)])
                std::memcpy(older.Row(r), previous.Row(r), whole.RowBytes());
            if (changed[std::size_t(r)])
                previous.Take(whole, r);
        }
        changedBefore.swap(changed);
    }
}
