/*
 * Routes communication diagnostics to a replaceable sink, or to standard output when none is set,
 * each line ending in CRLF.
 */
#include "comm/CommOutput.h"

#include <cstdio>

namespace {
std::function<void(const std::string&)>& Sink() {
    // Function-local, so it is constructed on first use even when a global object prints during
    // start-up.
    static std::function<void(const std::string&)> sink;
    return sink;
}
} // namespace

void CommPrint(const std::string& line) {
    const std::string text = line + "\r\n";
    if (Sink())
        Sink()(text);
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
}

void SetCommOutput(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}
