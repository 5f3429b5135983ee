#pragma once

#include "sqlite_connection.h"

namespace vensara {

// One write transaction: BEGIN IMMEDIATE takes the write lock at once (within the busy timeout), so a
// multi-statement write either gets it or fails before changing anything. Unless committed, the
// transaction is rolled back when the guard goes.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& db)
        : m_db(db) {
        m_db.execute("BEGIN IMMEDIATE");
    }
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit() {
        m_db.execute("COMMIT");
        m_committed = true;
    }

    ~SqliteTransaction() {
        if (!m_committed && m_db.inTransaction()) {
            // The caller is already unwinding with the error that matters; a failing ROLLBACK (which SQLite
            // follows by rolling back itself when the connection closes) must not replace it.
            try {
                m_db.execute("ROLLBACK");
            } catch (const SqliteError&) {
            }
        }
    }

private:
    SqliteConnection& m_db;
    bool m_committed = false;
};

} // namespace vensara
