#include "imagestore/DecoderWarnings.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>

#include <mutex>

namespace {

namespace log = dcmtk::log4cplus;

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
        if (event.getLogLevel() < log::WARN_LOG_LEVEL)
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
