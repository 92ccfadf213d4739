/*
 * One mutex guards the sink, so prints never interleave and a swap never races a print. Without a
 * sink, text goes to stdout or stderr and is flushed at once.
 */
#include "imagestore/StoreOutput.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {
std::mutex g_sinkMutex;
StoreSink g_sink;
} // namespace

void StorePrint(StoreStream stream, std::string_view text) {
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
        // The sink runs under the lock, so it must not call StorePrint or SetStoreSink itself.
        g_sink(stream, text);
        return;
    }
    std::FILE* out = stream == StoreStream::Out ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

StoreSink SetStoreSink(StoreSink sink) {
    std::lock_guard lock(g_sinkMutex);
    return std::exchange(g_sink, std::move(sink));
}
