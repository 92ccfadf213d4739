#pragma once
// Loaders of picture files into a CDib. Each loader owns the picture it loaded (m_pDib);
// callers copy its block and Attach the copy, or take the picture itself.
// After a load the picture is 8-bit grey ramp or 24-bit BGR. Malformed or truncated files fail
// without a partial picture.

#include "platform/dib/Dib.h"

#include <memory>
#include <string>

class CImageLoader {
public:
    virtual ~CImageLoader() = default;
    virtual bool Load(const std::string& path) = 0;
    CDib* GetDib() const { return m_pDib.get(); }
    std::unique_ptr<CDib> m_pDib;
};

class CJpeg : public CImageLoader {
public:
    bool Load(const std::string& path) override;
    // Saves `dib`, or the saver's own picture when `dib` is null, as a baseline JPEG.
    bool Save(const std::string& path, const CDib* dib, int reserved, int quality);
};

class CTif : public CImageLoader {
public:
    bool Load(const std::string& path) override; // first page
};

class CGif : public CImageLoader {
public:
    bool Load(const std::string& path) override; // first frame
};

class CPcx : public CImageLoader {
public:
    bool Load(const std::string& path) override;
};

class CTga : public CImageLoader {
public:
    bool Load(const std::string& path) override;
};
