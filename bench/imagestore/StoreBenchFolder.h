#pragma once
// The image store's temporary files have fixed names: its benchmarks run in a folder of their own,
// removed at exit, with the store's diagnostics (which are not timed) going nowhere.
#include "imagestore/StoreOutput.h"
#include "tests/support/ScratchDir.h"

#include <cstdlib>

inline void EnterScratchFolder() {
    struct Folder {
        Folder() {
            if (!dir.Ok())
                std::abort();
            SetStoreSink([](StoreStream, std::string_view) {});
        }
        testsupport::ScratchDir dir{testsupport::ScratchDir::kEnter, "orvex-bench"};
    };
    static Folder folder;
}
