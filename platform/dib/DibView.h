#pragma once
// A light, non-owning view of a picture's rows: the type every pixel function takes.
//
// Rows are addressed from `bits` by a signed stride, so a view of a bottom-up bitmap can present its
// rows top-down (see TopDown) without copying. `channels` is 1 for 8-bit grey and 3 for 24-bit BGR.

#include <cstddef>
#include <cstdint>

struct DibView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;
    std::uint8_t* bits = nullptr; // row 0
    int channels = 0;

    std::uint8_t* Row(std::int32_t y) const { return bits + static_cast<std::ptrdiff_t>(y) * stride; }
    std::size_t RowBytes() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    }
    bool Empty() const { return bits == nullptr || width <= 0 || height <= 0; }
    // The same rows in reverse order.
    DibView Reversed() const {
        return Empty() ? *this : DibView{width, height, -stride, Row(height - 1), channels};
    }
};

struct ConstDibView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;
    const std::uint8_t* bits = nullptr;
    int channels = 0;

    ConstDibView() = default;
    ConstDibView(std::int32_t w, std::int32_t h, std::ptrdiff_t s, const std::uint8_t* b, int c)
        : width(w), height(h), stride(s), bits(b), channels(c) {}
    ConstDibView(const DibView& v) // NOLINT: a writable view is also a readable one
        : width(v.width), height(v.height), stride(v.stride), bits(v.bits), channels(v.channels) {}

    const std::uint8_t* Row(std::int32_t y) const { return bits + static_cast<std::ptrdiff_t>(y) * stride; }
    std::size_t RowBytes() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    }
    bool Empty() const { return bits == nullptr || width <= 0 || height <= 0; }
    ConstDibView Reversed() const {
        return Empty() ? *this : ConstDibView{width, height, -stride, Row(height - 1), channels};
    }
};
