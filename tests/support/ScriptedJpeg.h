#pragma once
// A valid progressive grey JPEG of a chosen number of scans, written by libjpeg itself from a scan
// script it checks: the DC band in two successive-approximation scans, each AC coefficient in a scan
// of its own at half precision, and then as many of them refined as make up the count.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

// `scans` from 65 to 128; `sample` gives the grey value at x, y.
inline std::string ScriptedProgressiveJpeg(int width, int height, int scans,
                                           const std::function<std::uint8_t(int, int)>& sample) {
    std::vector<jpeg_scan_info> script;
    const auto add = [&](int ss, int se, int ah, int al) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = 0;
        scan.Ss = ss;
        scan.Se = se;
        scan.Ah = ah;
        scan.Al = al;
        script.push_back(scan);
    };
    add(0, 0, 0, 1);
    add(0, 0, 1, 0);
    for (int k = 1; k <= 63; ++k)
        add(k, k, 0, 1);
    for (int k = 1; static_cast<int>(script.size()) < scans && k <= 63; ++k)
        add(k, k, 1, 0);
    if (static_cast<int>(script.size()) != scans) {
        std::fprintf(stderr, "ScriptedProgressiveJpeg: %d scans cannot be written\n", scans);
        std::abort();
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &bytes, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] = sample(x, y);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return out;
}

} // namespace testsupport
