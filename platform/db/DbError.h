#pragma once
// The one error of the database layer: the engine's result code and its message. Raised by every
// call of the layer that fails; caught only at the request boundary.

#include <stdexcept>
#include <string>

namespace db {

class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}

    // The engine's (extended) result code; codes of the layer's own refusals are kOwnError.
    int Code() const noexcept { return m_code; }

    // Refusals found by the layer itself (bad connection string, stacked statement, unknown column).
    static constexpr int kOwnError = -1;

private:
    int m_code;
};

} // namespace db
