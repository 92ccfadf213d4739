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

    // Keys compare without regard to case; unquoted values are trimmed at both ends.
    // Unknown keys are ignored. Throws DbError when a part has no '=' or no Data Source is given.
    // A value in double quotes may hold ';' (a '"' inside is doubled), as may one in apostrophes.
    static ConnectionString Parse(std::string_view text);
    // The value as it can stand in a connection string: quoted when it holds ';', a quote or
    // leading or trailing blanks.
    static std::string Quote(std::string_view value);
};

} // namespace db
