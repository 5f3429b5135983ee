#pragma once

#include "dynamic_library.h"
#include "errors.h"

#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace vensara {

// A failure that SQLite reported, with its own message and its extended result code, copied at once
// because the next call on the connection may overwrite them.
class SqliteError : public VensaraError {
public:
    SqliteError(std::string message, int extendedCode)
        : VensaraError(std::move(message))
        , m_extendedCode(extendedCode) {}

    int extendedCode() const { return m_extendedCode; }
    std::string textForm() const override {
        return "SqliteException(" + std::to_string(m_extendedCode) + "): " + message();
    }

private:
    int m_extendedCode;
};

// The functions of SQLite that the store uses, each looked up by name in the library loaded at run time,
// so that the application starts and shows a clear failure even where the library is missing. Member names
// are SQLite's own without the "sqlite3_" prefix; the header only lends the exact signatures.
#define VENSARA_SQLITE_FUNCTIONS(X)                                                                          \
    X(open_v2)                                                                                               \
    X(close_v2)                                                                                              \
    X(extended_result_codes)                                                                                 \
    X(errmsg)                                                                                                \
    X(extended_errcode)                                                                                      \
    X(get_autocommit)                                                                                        \
    X(prepare_v2)                                                                                            \
    X(step)                                                                                                  \
    X(reset)                                                                                                 \
    X(finalize)                                                                                              \
    X(bind_text)                                                                                             \
    X(bind_int64)                                                                                            \
    X(bind_double)                                                                                           \
    X(column_count)                                                                                          \
    X(column_name)                                                                                           \
    X(column_type)                                                                                           \
    X(column_int64)                                                                                          \
    X(column_double)                                                                                         \
    X(column_text)                                                                                           \
    X(column_bytes)

class SqliteApi {
public:
#define VENSARA_SQLITE_MEMBER(name) decltype(&::sqlite3_##name) name = nullptr;
    VENSARA_SQLITE_FUNCTIONS(VENSARA_SQLITE_MEMBER)
#undef VENSARA_SQLITE_MEMBER

    // The system's SQLite (Linux) or the one beside the application module (Windows).
    static std::shared_ptr<const SqliteApi> load();
    // The library at `file`, a full path. A missing library or function is a state error naming it.
    static std::shared_ptr<const SqliteApi> load(const std::filesystem::path& file);

private:
    explicit SqliteApi(platform::DynamicLibrary library);

    platform::DynamicLibrary m_library;
};

} // namespace vensara
