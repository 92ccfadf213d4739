#pragma once
// The warnings that the toolkit's JPEG decoders give while an object of this class lives. A damaged
// compressed frame is decoded with grey in place of what is missing and only a warning to say so;
// the reader takes any such warning as a failed read, but for those of a header field that the
// decoder sets right itself.
#include <memory>
#include <string>

class DecoderWarnings {
public:
    DecoderWarnings();
    ~DecoderWarnings();
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    // The first warning's text; empty when there was none.
    std::string First() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
