#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

namespace db {

Transaction::Transaction(Connection& connection, Kind kind) : m_connection(connection) {
    m_connection.Execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (m_done || !m_connection.IsOpen() || !m_connection.InTransaction()) {
        return; // the engine may already have rolled back after a failed statement
    }
    try {
        m_connection.Execute("ROLLBACK");
    } catch (const DbError&) {
        // Nothing more can be done here; the engine rolls back when the connection closes.
    }
}

void Transaction::Commit() {
    m_connection.Execute("COMMIT");
    m_done = true;
}

} // namespace db
