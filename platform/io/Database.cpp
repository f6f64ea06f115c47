/*
 * Puts owning C++ objects over SQLite's C calls and raises their failures as DatabaseError. SQL
 * text goes through Database::prepare, which hands back a Statement; values are bound to it and
 * step runs it row by row, and execute and query follow that same path to the end. A Statement
 * owns its sqlite3_stmt and uses the connection only for error messages. Databases holds one
 * shared connection per path until close drops it.
 */
#include "platform/io/Database.h"

#include <sqlite3.h>

namespace platform {
namespace {

// The text comes from the connection's latest error, so this has to run before another call on
// that connection replaces it.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DatabaseError(rc, what + ": " + (message ? message : sqlite3_errstr(rc)));
}

// Decides whether prepare accepts what follows the first statement: "SELECT 1; " passes, "SELECT
// 1; -- x" does not.
bool blank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';') return false;
    return true;
}

}  // namespace

// The source is left with a null statement, which sqlite3_finalize ignores, so a statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::checkBind(int rc, int index) {
    if (rc != SQLITE_OK) fail(db_, rc, "bind parameter " + std::to_string(index));
}

Statement& Statement::bind(int index, const mv::Value& value) {
    switch (value.type()) {
    case mv::Type::Nil:
        checkBind(sqlite3_bind_null(stmt_, index), index);
        break;
    case mv::Type::Boolean:
        checkBind(sqlite3_bind_int(stmt_, index, value.boolean() ? 1 : 0), index);
        break;
    case mv::Type::Number: {
        std::int64_t i;
        // A whole number such as 3 is stored as an INTEGER, 2.5 as a REAL.
        if (value.integer(i)) {
            checkBind(sqlite3_bind_int64(stmt_, index, i), index);
        } else {
            checkBind(sqlite3_bind_double(stmt_, index, value.number()), index);
        }
        break;
    }
    case mv::Type::String: {
        const std::string& s = value.string();
        // SQLITE_TRANSIENT makes SQLite copy the text now, so the value may be gone before step
        // runs. The length is passed along, so zero bytes inside the text do not cut it short.
        checkBind(sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
                  index);
        break;
    }
    default:
        throw DatabaseError(SQLITE_MISMATCH, "bind parameter " + std::to_string(index) + ": cannot store a " +
                                                 std::string(mv::typeName(value.type())));
    }
    return *this;
}

Statement& Statement::bind(std::string_view name, const mv::Value& value) {
    // The name includes its prefix character, as in ":id". Index 0 is SQLite's answer for an
    // unknown name, since parameters count from 1.
    const int index = sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
    if (index == 0) throw DatabaseError(SQLITE_RANGE, "bind: no parameter named " + std::string(name));
    return bind(index, value);
}

// Too many values fail at the first surplus one with SQLite's range error; with too few, the
// remaining parameters keep what they had, NULL on a new statement.
Statement& Statement::bindAll(std::initializer_list<mv::Value> values) {
    int i = 1;
    for (const auto& v : values)
        bind(i++, v);
    return *this;
}

Statement& Statement::bindAll(const std::vector<mv::Value>& values) {
    int i = 1;
    for (const auto& v : values)
        bind(i++, v);
    return *this;
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // Results other than a row or the end are raised, a lock that outlasted the busy timeout among
    // them.
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc, "step");
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int index) const {
    const char* name = sqlite3_column_name(stmt_, index);
    return name ? name : "";
}

mv::Value Statement::column(int index) const {
    // The type follows the value stored in this row, not the column's declared type, so one column
    // can give numbers and text.
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // The pointer is fetched before the size, the order SQLite advises; it is null for an
        // empty blob.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
        const int size = sqlite3_column_bytes(stmt_, index);
        return std::string(data ? data : "", static_cast<std::size_t>(size));
    }
    default:
        return {};
    }
}

mv::TablePtr Statement::row() const {
    auto r = mv::table();
    for (int i = 0; i < columnCount(); ++i)
        r->set(columnName(i), column(i));
    return r;
}

void Statement::reset() {
    // The result is dropped because it only repeats a failure that step has already raised.
    sqlite3_reset(stmt_);
}

void Statement::clearBindings() {
    sqlite3_clear_bindings(stmt_);
}

Database::Database(const std::string& path) : Database(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {}

Database::Database(const std::string& path, int flags) : path_(path) {
    // NOMUTEX turns off SQLite's own locking of the connection: it and its statements may be used
    // by one thread at a time.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still give a handle. Its message is copied before closing frees it,
        // and the handle is closed here because the destructor does not run when the constructor
        // throws.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(rc, "open " + path + ": " + message);
    }
    // From here on code() can be an extended code, such as 2067 for a broken UNIQUE constraint;
    // its low byte, 19, is the general one.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 1000);
}

std::unique_ptr<Database> Database::openReadOnly(const std::string& path) {
    return std::unique_ptr<Database>(new Database(path, SQLITE_OPEN_READONLY));
}

std::unique_ptr<Database> Database::openExisting(const std::string& path) {
    return std::unique_ptr<Database>(new Database(path, SQLITE_OPEN_READWRITE));
}

std::string Database::quickCheck() {
    try {
        std::string problems;
        Statement s = prepare("PRAGMA quick_check");
        while (s.step()) {
            // A sound file gives the single row "ok"; otherwise each row describes a problem, and
            // they are joined with "; ".
            const mv::Value line = s.column(0);
            const std::string text = line.isString() ? line.string() : line.toString();
            if (text == "ok") continue;
            if (!problems.empty()) problems += "; ";
            problems += text;
        }
        return problems;
    } catch (const DatabaseError& e) {
        return e.what();
    }
}

void Database::backupTo(const std::string& path) {
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", db_, "main");
        if (!backup) {
            rc = sqlite3_errcode(target);
        } else {
            // -1 copies all pages in one call, which ends in SQLITE_DONE on success; only then
            // does the result of finishing count. Finishing is needed after a failure too, to
            // release the backup.
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE) rc = finished;
        }
    }
    const std::string message = target ? sqlite3_errmsg(target) : sqlite3_errstr(rc);
    // Closing a connection on an ordinary journal leaves the copy complete in its file.
    const int closed = sqlite3_close(target);
    if (rc != SQLITE_OK) throw DatabaseError(rc, "backup to " + path + ": " + message);
    if (closed != SQLITE_OK) throw DatabaseError(closed, "backup to " + path + ": close failed");
}

Database::~Database() {
    // With statements still alive, this form of close puts off freeing the connection until the
    // last one is finalized.
    sqlite3_close_v2(db_);
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) fail(db_, rc, "prepare");
    // Wrapped before the checks below, so that a throw there finalizes it.
    Statement statement(db_, stmt);
    if (!stmt) throw DatabaseError(SQLITE_MISUSE, "prepare: no statement in the text");
    // For "SELECT 1; SELECT 2" the tail starts after the first semicolon: used is 9 and the rest,
    // " SELECT 2", is refused.
    const std::size_t used = static_cast<std::size_t>(tail - sql.data());
    if (!blank(sql.substr(used)))
        throw DatabaseError(SQLITE_MISUSE, "prepare: more than one statement in the text");
    return statement;
}

int Database::execute(std::string_view sql, std::initializer_list<mv::Value> params) {
    Statement s = prepare(sql);
    s.bindAll(params);
    while (s.step()) {
    }
    return sqlite3_changes(db_);
}

std::vector<mv::TablePtr> Database::query(std::string_view sql, std::initializer_list<mv::Value> params) {
    Statement s = prepare(sql);
    s.bindAll(params);
    std::vector<mv::TablePtr> rows;
    while (s.step())
        rows.push_back(s.row());
    return rows;
}

std::int64_t Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

std::shared_ptr<Database> Databases::open(const std::string& path) {
    // Paths are compared as written: "a.db" and "./a.db" get separate connections.
    auto it = open_.find(path);
    if (it != open_.end()) return it->second;
    // An open that throws leaves no entry behind, so the next call tries afresh.
    auto db = std::make_shared<Database>(path);
    open_.emplace(path, db);
    return db;
}

void Databases::close(const std::string& path) {
    open_.erase(path);
}

}  // namespace platform
