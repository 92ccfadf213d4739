#pragma once
// The parts of an OLE DB style connection string that the layer uses:
// "Provider=...;Data Source=...;Mode=...;Jet OLEDB:Database Password=...;Persist Security Info=False".

#include <string>
#include <string_view>

namespace db {

struct ConnectionString {
    std::string provider;
    std::string dataSource;
    std::string mode;
    std::string password;

    // Keys compare without regard to case; values are taken as they stand (not trimmed inside).
    // Unknown keys are ignored. Throws DbError when a part has no '=' or no Data Source is given.
    static ConnectionString Parse(std::string_view text);
};

} // namespace db
