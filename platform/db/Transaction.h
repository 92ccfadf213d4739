#pragma once
// A transaction on a connection that rolls back unless committed.

namespace db {

class Connection;

class Transaction {
public:
    enum class Kind { Read, Write };
    // Write takes the write lock at once, so a locked database fails before anything is done.
    explicit Transaction(Connection& connection, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace db
