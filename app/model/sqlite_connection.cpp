/*
 * Wraps SQLite's connection and statement handles in move-only owners. A connection prepares
 * statements, which are then bound, stepped and read; failures of open, prepare, bind and step go
 * through SqliteConnection::fail, which throws. A statement points to the connection object
 * itself, so that object must neither be moved nor destroyed while its statements live.
 */
#include "sqlite_connection.h"

#include "utf8_path.h"

#include <utility>

namespace vensara {

SqliteConnection::SqliteConnection(std::shared_ptr<const SqliteApi> api, sqlite3* db)
    : m_api(std::move(api))
    , m_db(db) {}

// The source is left with a null handle, so its destructor closes nothing.
SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : m_api(std::move(other.m_api))
    , m_db(std::exchange(other.m_db, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    if (this != &other) {
        // The old handle must be closed before m_api is replaced, because close calls through it.
        close();
        m_api = std::move(other.m_api);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

SqliteConnection::~SqliteConnection() {
    close();
}

SqliteConnection SqliteConnection::open(std::shared_ptr<const SqliteApi> api,
                                        const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const std::string name = platform::utf8FromPath(file);
    const int code = api->open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite hands out a handle even when opening fails; owning it at once closes it on every path.
    SqliteConnection connection(std::move(api), db);
    // With no handle there is nothing to ask for a message, so it is written here.
    if (!db) {
        throw SqliteError("Could not open " + name + ": out of memory", SQLITE_NOMEM);
    }
    connection.api().extended_result_codes(db, 1);
    // The open code is looked at only now, so that the error is reported with extended codes on.
    if (code != SQLITE_OK) {
        connection.fail(code);
    }
    return connection;
}

void SqliteConnection::close() {
    if (m_db) {
        // close_v2 never fails for a busy connection: it defers the close until the last statement goes.
        m_api->close_v2(std::exchange(m_db, nullptr));
    }
}

void SqliteConnection::fail(int code) const {
    // A closed connection has no handle to ask for an error, so it gets a fixed one.
    if (!m_db) {
        throw SqliteError("The library database is closed.", SQLITE_MISUSE);
    }
    // Called right after the failed call, so the connection's code is that call's, in its extended form.
    const int extended = m_api->extended_errcode(m_db);
    // The message is copied into the exception before unwinding can close the connection that owns
    // it. `code` serves only when the connection itself records no error.
    throw SqliteError(m_api->errmsg(m_db), extended != SQLITE_OK ? extended : code);
}

// Only the first statement in `sql` runs, since prepare does not ask SQLite where the rest begins.
void SqliteConnection::execute(std::string_view sql) {
    SqliteStatement statement = prepare(sql);
    while (statement.step()) {
    }
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) {
    if (!m_db) {
        fail(SQLITE_MISUSE);
    }
    sqlite3_stmt* statement = nullptr;
    // The length is passed along, so the text needs no terminating zero.
    const int code = m_api->prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK) {
        // A failed prepare leaves a null statement, for which finalize does nothing, so the error
        // is still there for fail to read.
        m_api->finalize(statement);
        fail(code);
    }
    return SqliteStatement(*this, statement);
}

bool SqliteConnection::inTransaction() const {
    // SQLite switches autocommit off at BEGIN and on again when the transaction ends.
    return m_db && m_api->get_autocommit(m_db) == 0;
}

SqliteStatement::SqliteStatement(const SqliteConnection& db, sqlite3_stmt* statement)
    : m_db(&db)
    , m_statement(statement) {}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db)
    , m_statement(std::exchange(other.m_statement, nullptr)) {}

SqliteStatement::~SqliteStatement() {
    // Null after a move, or when the SQL held nothing but blanks or a comment.
    if (m_statement) {
        m_db->api().finalize(m_statement);
    }
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // A null data pointer would bind NULL instead of the empty text.
    const char* data = text.data() ? text.data() : "";
    const int code =
        m_db->api().bind_text(m_statement, index, data, static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) {
        m_db->fail(code);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    const int code = m_db->api().bind_int64(m_statement, index, value);
    if (code != SQLITE_OK) {
        m_db->fail(code);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    const int code = m_db->api().bind_double(m_statement, index, value);
    if (code != SQLITE_OK) {
        m_db->fail(code);
    }
    return *this;
}

// Any code other than a row or the end throws, a busy database included. fail does not return, so
// no value is needed after it.
bool SqliteStatement::step() {
    const int code = m_db->api().step(m_statement);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    m_db->fail(code);
}

void SqliteStatement::reset() {
    // The code of reset repeats the last step's failure, which was reported then.
    m_db->api().reset(m_statement);
}

int SqliteStatement::columnCount() const {
    return m_db->api().column_count(m_statement);
}

// Names must match exactly, upper and lower case included. When two columns share a name the first
// one wins.
std::optional<int> SqliteStatement::columnIndex(std::string_view name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (const char* column = m_db->api().column_name(m_statement, i); column && name == column) {
            return i;
        }
    }
    return std::nullopt;
}

// Ask for the type before reading the value: a read that converts can leave the reported type
// undefined.
int SqliteStatement::columnType(int column) const {
    return m_db->api().column_type(m_statement, column);
}

std::int64_t SqliteStatement::integer(int column) const {
    return m_db->api().column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const {
    return m_db->api().column_double(m_statement, column);
}

std::string_view SqliteStatement::text(int column) const {
    // The text must be fetched before its size, because fetching may convert the value and the
    // size then counts the converted bytes. NULL gives an empty view just as an empty text does,
    // so only columnType tells them apart.
    const auto* data = reinterpret_cast<const char*>(m_db->api().column_text(m_statement, column));
    const int size = m_db->api().column_bytes(m_statement, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

} // namespace vensara
