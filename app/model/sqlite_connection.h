#pragma once

#include "sqlite_api.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vensara {

class SqliteStatement;

// One open database connection. Every failure of a call on it becomes a SqliteError here, in one place.
class SqliteConnection {
public:
    // Opens `file` for reading and writing, creating it when missing, with extended result codes on. A
    // failed open closes the half-opened handle before the error is thrown.
    static SqliteConnection open(std::shared_ptr<const SqliteApi> api, const std::filesystem::path& file);

    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Runs one statement to its end, discarding any rows.
    void execute(std::string_view sql);
    SqliteStatement prepare(std::string_view sql);
    // Whether a transaction is open (SQLite may end one by itself after some errors).
    bool inTransaction() const;
    bool isOpen() const { return m_db != nullptr; }
    void close();

    const SqliteApi& api() const { return *m_api; }
    sqlite3* handle() const { return m_db; }
    // Throws the connection's current error, reported for `code`.
    [[noreturn]] void fail(int code) const;

private:
    SqliteConnection(std::shared_ptr<const SqliteApi> api, sqlite3* db);

    std::shared_ptr<const SqliteApi> m_api;
    sqlite3* m_db = nullptr;
};

// A prepared statement; parameters are bound by position from 1, columns read by index or found by name.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // The text is copied by SQLite, so it need not outlive the call.
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    SqliteStatement& bind(int index, double value);

    // Binds the values to the parameters 1, 2, ... in order.
    template <typename... Values> SqliteStatement& bindAll(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Steps once: true when a row is ready to read, false when the statement is done.
    bool step();
    // Makes the statement ready to run again; the bindings stay.
    void reset();

    int columnCount() const;
    std::optional<int> columnIndex(std::string_view name) const;
    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    std::int64_t integer(int column) const;
    double real(int column) const;
    // Valid until the next step, reset or read of the same column.
    std::string_view text(int column) const;

private:
    friend class SqliteConnection;
    SqliteStatement(const SqliteConnection& db, sqlite3_stmt* statement);

    const SqliteConnection* m_db;
    sqlite3_stmt* m_statement;
};

} // namespace vensara
