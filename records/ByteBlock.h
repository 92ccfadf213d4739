#pragma once
// A zero-filled block of bytes with bounded little-endian reads and writes of integers and
// packed records at fixed offsets: the base of the request and reply blocks.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

class ByteBlock {
public:
    ByteBlock() = default;
    explicit ByteBlock(std::size_t size) : m_bytes(size, 0) {}

    std::size_t Size() const noexcept { return m_bytes.size(); }
    const std::uint8_t* Data() const noexcept { return m_bytes.data(); }
    std::uint8_t* Data() noexcept { return m_bytes.data(); }
    const std::vector<std::uint8_t>& Bytes() const noexcept { return m_bytes; }

    bool Holds(std::size_t offset, std::size_t size) const noexcept {
        return offset <= m_bytes.size() && size <= m_bytes.size() - offset;
    }

    // The object stored at `offset` (the host is little-endian, as the block layout is).
    template <typename T> T Read(std::size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        Check(offset, sizeof(T));
        T value;
        std::memcpy(&value, m_bytes.data() + offset, sizeof(T));
        return value;
    }
    template <typename T> void Write(std::size_t offset, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Check(offset, sizeof(T));
        std::memcpy(m_bytes.data() + offset, &value, sizeof(T));
    }

protected:
    std::vector<std::uint8_t> m_bytes;

private:
    void Check(std::size_t offset, std::size_t size) const {
        if (!Holds(offset, size)) {
            throw std::out_of_range("block access past its end");
        }
    }
};

static_assert(std::endian::native == std::endian::little, "the block layouts are little-endian");
