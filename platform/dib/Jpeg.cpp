// CJpeg: JPEG files on libjpeg(-turbo). Grey files load as 8-bit grey, every other colour space as
// 24-bit (CMYK and YCCK converted here, Adobe's inverted form included). A file that ends early, or
// whose data runs into a marker before a scan is complete, fails at the first such warning instead
// of giving a grey-filled picture; a file too short for the picture it claims, or whose frame has
// more scans than encoders write, fails before the picture is made. Arithmetic-coded files are
// refused: their decoder codes lost data as zeros without a warning, so a damaged file could not be
// told from a whole one. Saving writes a baseline JFIF file, grey or colour as the picture is.

#include "platform/dib/ImageLoaders.h"

#include "platform/dib/DibBlock.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/JpegFloor.h"
#include "platform/dib/JpegScans.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/InputFile.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// setjmp of the running call. Everything the jump skips lives in this heap object, not in locals.
struct JpegError {
    jpeg_error_mgr mgr{};
    std::jmp_buf jump{};
};

void OnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
// The data ended (libjpeg then feeds an end marker) or ran into a marker part way through a scan: the
// rest would be decoded from nothing, so the read stops here as a failure.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        OnError(cinfo);
}
void Silent(j_common_ptr) {}

void InstallErrors(JpegError& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = OnError;
    e.mgr.emit_message = OnMessage;
    e.mgr.output_message = Silent;
}

struct DecodeState {
    JpegError error;
    jpeg_decompress_struct cinfo{};
    std::optional<dib::Block> block;
    std::vector<std::uint8_t> cmyk;
};

// A file shorter than the least data its frame can be coded in cannot hold the picture its header
// claims (JpegFloor.h). Only Huffman-coded frames come here.
bool FileCanHoldPicture(const jpeg_decompress_struct& cinfo, std::size_t fileBytes) {
    const dib::JpegCoding coding =
        cinfo.progressive_mode ? dib::JpegCoding::Progressive : dib::JpegCoding::Sequential;
    std::array<dib::JpegSampling, MAX_COMPONENTS> components{};
    const std::size_t count = std::min<std::size_t>(std::size_t(cinfo.num_components), components.size());
    for (std::size_t c = 0; c < count; ++c)
        components[c] = {cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor};
    return fileBytes >= dib::JpegFloorBytes(coding, cinfo.image_width, cinfo.image_height,
                                            std::span(components.data(), count));
}

bool Decode(DecodeState& s, const std::vector<std::uint8_t>& file) {
    jpeg_decompress_struct& cinfo = s.cinfo;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.arith_code)
        return false;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (!dib::PictureFits(cinfo.image_width, cinfo.image_height, grey ? 8 : 24) ||
        !FileCanHoldPicture(cinfo, file.size()) ||
        dib::JpegScanCount(dib::JpegBytes(file.data(), file.size()), nullptr) > dib::kMaxJpegScans)
        return false;
    const bool inks = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != (grey ? 1 : inks ? 4 : 3))
        return false;
    const auto width = static_cast<std::int32_t>(cinfo.output_width);
    const auto height = static_cast<std::int32_t>(cinfo.output_height);
    s.block = dib::MakeBlock(width, height, grey ? 8 : 24);
    if (!s.block)
        return false;
    const DibView out = dib::ViewOf(*s.block).Reversed();
    if (inks)
        s.cmyk.resize(static_cast<std::size_t>(width) * 4);
    const bool inverted = cinfo.saw_Adobe_marker != 0; // Adobe files store 255 - ink
    while (cinfo.output_scanline < cinfo.output_height) {
        const auto y = static_cast<std::int32_t>(cinfo.output_scanline);
        JSAMPROW row = inks ? s.cmyk.data() : out.Row(y);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            return false;
        if (!inks)
            continue;
        std::uint8_t* d = out.Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = s.cmyk.data() + 4 * x;
            const unsigned k = inverted ? p[3] : 255u - p[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned v = inverted ? p[c] : 255u - p[c];
                d[3 * x + (2 - c)] = static_cast<std::uint8_t>((v * k + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

std::optional<dib::Block> DecodeJpeg(const std::vector<std::uint8_t>& file) {
    auto s = std::make_unique<DecodeState>();
    InstallErrors(s->error);
    s->cinfo.err = &s->error.mgr;
    if (setjmp(s->error.jump) != 0) {
        jpeg_destroy_decompress(&s->cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&s->cinfo);
    // Bounds libjpeg's own buffers (a progressive file keeps every coefficient).
    s->cinfo.mem->max_memory_to_use = static_cast<long>(2 * dib::kMaxPixelBytes);
    const bool ok = Decode(*s, file);
    jpeg_destroy_decompress(&s->cinfo);
    if (!ok)
        return std::nullopt;
    return std::move(s->block);
}

struct EncodeState {
    JpegError error;
    jpeg_compress_struct cinfo{};
    unsigned char* bytes = nullptr; // the encoded file, grown by libjpeg
    unsigned long size = 0;
    ~EncodeState() { std::free(bytes); }
};

void Encode(EncodeState& s, const CDib& picture, int quality) {
    jpeg_compress_struct& cinfo = s.cinfo;
    jpeg_mem_dest(&cinfo, &s.bytes, &s.size);
    const int bits = picture.GetBitCount();
    cinfo.image_width = static_cast<JDIMENSION>(picture.GetWidth());
    cinfo.image_height = static_cast<JDIMENSION>(picture.GetHeight());
    cinfo.input_components = bits / 8;
    cinfo.in_color_space = bits == 8 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = picture.GetStride();
    const std::uint8_t* bottom = picture.GetBits();
    while (cinfo.next_scanline < cinfo.image_height) {
        // Stored rows run bottom to top; libjpeg only reads the row.
        const std::size_t stored = cinfo.image_height - 1 - cinfo.next_scanline;
        JSAMPROW row = const_cast<JSAMPROW>(bottom + stored * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
}

// The file is encoded in memory and then written in one piece through a temporary file, so a failed
// save leaves the old file as it was.
bool EncodeJpeg(const std::string& path, const CDib& picture, int quality) {
    auto s = std::make_unique<EncodeState>();
    InstallErrors(s->error);
    s->cinfo.err = &s->error.mgr;
    if (setjmp(s->error.jump) != 0) {
        jpeg_destroy_compress(&s->cinfo);
        return false;
    }
    jpeg_create_compress(&s->cinfo);
    Encode(*s, picture, quality);
    jpeg_destroy_compress(&s->cinfo);
    return s->bytes != nullptr &&
           fileio::WriteFileAtomically(path, {fileio::Piece(s->bytes, static_cast<std::size_t>(s->size))});
}

} // namespace

bool CJpeg::Load(const std::string& path) {
    m_pDib = std::make_unique<CDib>();
    const auto file = fileio::ReadRegularFile(path, dib::kMaxFileBytes);
    if (!file)
        return false;
    std::optional<dib::Block> block = DecodeJpeg(*file);
    return block && m_pDib->Attach(std::move(*block));
}

bool CJpeg::Save(const std::string& path, const CDib* dib, int /*reserved*/, int quality) {
    const CDib* picture = dib != nullptr ? dib : m_pDib.get();
    if (picture == nullptr || picture->IsEmpty() || path.empty())
        return false;
    if (picture->GetBitCount() != 8 && picture->GetBitCount() != 24)
        return false;
    return EncodeJpeg(path, *picture, quality);
}
