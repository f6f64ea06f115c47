#pragma once
// SQLite connections owned by path, prepared statements and bound parameters. Values never become
// part of a statement's text: they travel as parameters.

#include "platform/core/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// A failed open, prepare, bind or step: the SQLite result code and its message.
class DatabaseError : public mv::Error {
public:
    DatabaseError(int code, const std::string& message) : mv::Error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class Database;

// One prepared statement. Parameters are numbered from 1 (or named ":name", "@name", "$name");
// nil binds NULL, true/false 1/0, whole numbers an integer, other numbers a real, text a text.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, const mv::Value& value);
    Statement& bind(std::string_view name, const mv::Value& value);
    // Binds values to parameters 1..n.
    Statement& bindAll(std::initializer_list<mv::Value> values);
    Statement& bindAll(const std::vector<mv::Value>& values);
    int parameterCount() const;

    // Runs to the next row: true while there is one, false when done.
    bool step();
    // Columns of the current row, from 0: integers and reals as numbers, text and blobs as text, NULL as nil.
    int columnCount() const;
    std::string columnName(int index) const;
    mv::Value column(int index) const;
    // The current row as a record keyed by column name.
    mv::TablePtr row() const;
    // Back to before the first row; the bindings stay.
    void reset();
    void clearBindings();

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    void checkBind(int rc, int index);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    // Opens (creating when missing) the database file; ":memory:" opens a private in-memory one.
    explicit Database(const std::string& path);
    // Opens an existing file for reading only.
    static std::unique_ptr<Database> openReadOnly(const std::string& path);
    // Opens an existing file for reading and writing, never creating one (a journal a crash left
    // behind is rolled back at the first read).
    static std::unique_ptr<Database> openExisting(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& path() const { return path_; }

    // One statement of text; a text holding more than one statement is refused.
    Statement prepare(std::string_view sql);
    // Prepares, binds and runs one statement to its end; answers the number of rows changed.
    int execute(std::string_view sql, std::initializer_list<mv::Value> params = {});
    // Every row of a query, each as a record keyed by column name.
    std::vector<mv::TablePtr> query(std::string_view sql, std::initializer_list<mv::Value> params = {});
    std::int64_t lastInsertRowId() const;

    // SQLite's own quick check of the file's structure: empty when it is sound, else what it found.
    // A file too damaged to be checked answers the error instead of raising it.
    std::string quickCheck();
    // Copies the whole database, as one consistent state, into the file `path` (created or replaced)
    // with SQLite's online backup, and flushes it to the disk.
    void backupTo(const std::string& path);

    // Runs `body` inside a transaction: committed when it returns, rolled back when it or the commit throws.
    template <class F>
    void transaction(F&& body) {
        execute("BEGIN");
        try {
            body();
            execute("COMMIT");  // a failed commit leaves the transaction open: rolled back below
        } catch (...) {
            // SQLite may have ended the transaction already; the body's error is the one to report.
            try {
                execute("ROLLBACK");
            } catch (const DatabaseError&) {
            }
            throw;
        }
    }

private:
    Database(const std::string& path, int flags);
    std::string path_;
    sqlite3* db_ = nullptr;
};

// The program's connections, one per path: asking again for a path answers the open connection.
class Databases {
public:
    std::shared_ptr<Database> open(const std::string& path);
    // Forgets the connection; it closes when its last user lets go.
    void close(const std::string& path);
    bool isOpen(const std::string& path) const { return open_.count(path) > 0; }

private:
    std::map<std::string, std::shared_ptr<Database>> open_;
};

}  // namespace platform
