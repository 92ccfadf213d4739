#include "imagestore/DecoderWarnings.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>

#include <mutex>
#include <string_view>

namespace {

namespace log = dcmtk::log4cplus;

// The decoders' warnings of a header field that they set right themselves and decode the frame whole
// after: scan parameters of another process in a sequential frame, an unknown JFIF revision, an
// unknown Adobe colour transform. Every other warning (data that ends early, runs into a marker, has
// a bad code or lost its restart markers, a progression out of order) means missing or damaged data.
bool CorrectedByTheDecoder(std::string_view message) {
    static constexpr std::string_view kCorrected[] = {
        "Invalid SOS parameters for sequential JPEG",
        "Warning: unknown JFIF revision number ",
        "Unknown Adobe color transform code ",
    };
    for (const std::string_view corrected : kCorrected)
        if (message.substr(0, corrected.size()) == corrected)
            return true;
    return false;
}

// Keeps the first warning (or worse) logged to the logger it is added to.
class FirstWarning : public log::Appender {
public:
    ~FirstWarning() override { destructorImpl(); }
    void close() override {}
    std::string Text() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

protected:
    void append(const log::spi::InternalLoggingEvent& event) override {
        if (event.getLogLevel() < log::WARN_LOG_LEVEL || CorrectedByTheDecoder(event.getMessage().c_str()))
            return;
        std::lock_guard lock(m_mutex);
        if (m_text.empty())
            m_text = event.getMessage().empty() ? "warning" : event.getMessage().c_str();
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

} // namespace

struct DecoderWarnings::Impl {
    OFLogger logger = OFLog::getLogger("dcmtk.dcmjpeg");
    FirstWarning* warning = new FirstWarning; // owned by `appender`
    log::SharedAppenderPtr appender{warning};
    log::LogLevel previousLevel = logger.getLogLevel();
};

DecoderWarnings::DecoderWarnings() : m_impl(std::make_unique<Impl>()) {
    // A program that quietened the toolkit must still hear of a damaged frame.
    if (!m_impl->logger.isEnabledFor(OFLogger::WARN_LOG_LEVEL))
        m_impl->logger.setLogLevel(OFLogger::WARN_LOG_LEVEL);
    m_impl->logger.addAppender(m_impl->appender);
}

DecoderWarnings::~DecoderWarnings() {
    m_impl->logger.removeAppender(m_impl->appender);
    m_impl->logger.setLogLevel(m_impl->previousLevel);
}

std::string DecoderWarnings::First() const {
    return m_impl->warning->Text();
}
