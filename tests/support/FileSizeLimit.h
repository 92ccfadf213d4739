#pragma once
// A file size limit that stands in for a full disk: while it is set, a write past `bytes` fails part
// way (SIGXFSZ is ignored, so the write returns an error instead of ending the test). Lifted when the
// object goes, or earlier by Lift.

#include <csignal>

#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0)
            return;
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous_;
        small.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        if (!set_)
            std::signal(SIGXFSZ, previousHandler_);
    }
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // True while the limit is in force.
    bool Ok() const { return set_; }
    void Lift() {
        if (!set_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
        set_ = false;
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

} // namespace testsupport
