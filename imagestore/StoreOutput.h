#pragma once
// The image store's diagnostic lines. Every line goes through StorePrint, so a test can capture
// them: Out stands for standard output (the store's own lines and the toolkit's output stream),
// Err for the toolkit's error stream.
#include <functional>
#include <string_view>

enum class StoreStream { Out, Err };

using StoreSink = std::function<void(StoreStream, std::string_view)>;

// Writes `text` as given (line endings included) to the current sink, by default stdout/stderr.
void StorePrint(StoreStream stream, std::string_view text);

// Replaces the sink; an empty sink restores the default. Returns the previous sink.
StoreSink SetStoreSink(StoreSink sink);
