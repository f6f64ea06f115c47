#pragma once
// Object persistence over SQLite: classes whose objects are rows of a table, with persisted
// attributes, one-to-one and one-to-many relations, and save, find, per-attribute finders, create
// and delete.
//
// Values never become part of a statement's text: every statement is prepared and its values are
// bound. What lies in the tables is fixed, since other readers rely on it: tables are stored as JSON
// text (an empty one as "[]", and "[]" or "{}" read back as an empty table), booleans as the texts
// "true" and "false", texts as they are, numbers as numbers. An absent value is left out of the
// statement, so a save never sets a column back to NULL.
//
// Connections are kept per database file: classes naming one file share one connection, a class
// naming another file gets that file. A stored table that does not decode reads as an empty table;
// it is reported (table, column, row) and a copy of the database file is kept beside it before the
// next statement that writes, so the damaged text is never lost. A statement that writes and fails
// (a full disk, a read-only file) is reported and answered; bad declarations, values of the wrong
// type and missing connections are programming errors and raise.

#include "platform/core/Value.h"
#include "platform/io/Database.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mvlibrary {

class PersistentClass;
class PersistentObject;
class Persistence;
using PersistentClassPtr = std::shared_ptr<PersistentClass>;
using PersistentObjectPtr = std::shared_ptr<PersistentObject>;

// An attribute type: the built-in type it stands on ("number", "string", "boolean", "table") and its
// conversion of a stored text, applied when an attribute is declared with `coerce`. The conversion
// answers nothing when the text cannot be converted.
struct AttributeType {
    std::string base;
    std::function<std::optional<mv::Value>(const std::string& text)> fromText;
};

struct AttributeOptions {
    std::string isa = "string";
    mv::Value defaultValue;  // a table given here is shared by every object that takes it
    bool coerce = false;
};

struct RelationOptions {
    std::string className;
    std::string foreignKey;
};

struct PersistentOptions {
    std::string tableName;  // empty: the class name, "." as "_", in lower case
    std::string primaryKey = "id";
};

// The rows a find answers, one new object per call, then nothing.
class Rows {
public:
    explicit Rows(std::vector<PersistentObjectPtr> rows) : rows_(std::move(rows)) {}
    PersistentObjectPtr operator()() { return next_ < rows_.size() ? rows_[next_++] : nullptr; }
    std::size_t size() const { return rows_.size(); }

private:
    std::vector<PersistentObjectPtr> rows_;
    std::size_t next_ = 0;
};

class PersistentObject final : public mv::Object {
public:
    PersistentObject(PersistentClassPtr cls, mv::TablePtr values)
        : class_(std::move(cls)), values_(std::move(values)) {}
    std::string_view typeName() const override;

    const PersistentClassPtr& persistentClass() const { return class_; }
    mv::Value get(const std::string& attribute) const;
    // Type-checked; an attribute the class does not declare stops with an error.
    void set(const std::string& attribute, mv::Value value);
    bool existsInTable() const { return exists_; }

    // Inserts or updates the row, then saves the related objects queued with it; answers the key, or
    // nothing when a statement failed (reported; a new object then stays new).
    mv::Value save();
    // Deletes the row of its primary key; answers SQLite's result code (a failure is reported).
    int deleteRow();

    // One-to-one: the owned object (read anew at every call) or nothing; assigning stores its key.
    PersistentObjectPtr getOne(const std::string& field) const;
    void setOne(const std::string& field, const PersistentObjectPtr& owned);
    // One-to-many: every owned object pointing here; assigning points them here and queues them.
    std::vector<PersistentObjectPtr> getMany(const std::string& field) const;
    void setMany(const std::string& field, const mv::Value& list);

private:
    friend class PersistentClass;
    PersistentClassPtr class_;
    mv::TablePtr values_;
    bool exists_ = false;
    std::vector<PersistentObjectPtr> subobjects_;
};

class PersistentClass final : public mv::Object {
public:
    PersistentClass(std::weak_ptr<Persistence> persistence, std::string name,
                    const PersistentOptions& options);
    std::string_view typeName() const override { return "PersistentClass"; }

    const std::string& name() const { return name_; }
    const std::string& tableName() const { return table_; }
    const std::string& primaryKey() const { return primaryKey_; }
    const std::vector<std::string>& persisted() const { return persisted_; }
    const std::string& accessor() const { return accessor_; }
    bool declares(const std::string& attribute) const { return attributes_.count(attribute) > 0; }

    void hasP(const std::string& attribute, AttributeOptions options);
    void hasOne(const std::string& name, RelationOptions options = {});
    void hasMany(const std::string& name, RelationOptions options = {});

    // Opens `file` (":memory:" when empty) unless a connection to it is open, and makes it this
    // class's. A failed open raises the driver's error.
    std::shared_ptr<platform::Database> establishConnection(const std::string& driver = "sqlite3",
                                                            const std::string& file = "");
    std::shared_ptr<platform::Database> connection() const;
    void closeConnection();
    // Lets go of the connection without closing it, for a class that shares it with others.
    void releaseConnection() { file_.clear(); }

    // A new object, not saved, from a record of values (defaults put in, values type-checked).
    PersistentObjectPtr make(const mv::TablePtr& values = nullptr);
    PersistentObjectPtr create(const mv::TablePtr& values);
    std::vector<PersistentObjectPtr> createAll(const mv::TablePtr& list);

    Rows find();
    Rows find(double primaryKey);
    // The rows that satisfy a condition the program wrote, with "?" for each of `values`.
    Rows find(const std::string& condition, const std::vector<mv::Value>& values = {});
    // As the three above, by the kind of `value`; anything else stops with "number or string expected".
    Rows find(const mv::Value& value);
    Rows findBy(const std::string& attribute, const mv::Value& value);
    Rows findBySql(const std::string& sql, const std::vector<mv::Value>& values = {});

    // What a value becomes in a statement: tables their JSON text, booleans "true"/"false".
    static mv::Value encode(const mv::Value& value);
    // An identifier between double quotes.
    static std::string quoted(const std::string& identifier);

private:
    friend class PersistentObject;
    struct Relation {
        std::string owned;       // class name
        std::string foreignKey;  // for one-to-one
        bool many = false;
    };
    std::shared_ptr<platform::Database> needConnection() const;
    void checkType(const std::string& attribute, const mv::Value& value) const;
    PersistentObjectPtr fromRow(const mv::TablePtr& row);
    Rows query(const std::string& sql, const std::vector<mv::Value>& values);
    // Runs a statement that writes, keeping a copy of a damaged database first; answers SQLite's
    // result code, a failure reported.
    int write(const std::string& sql, const std::vector<mv::Value>& values);
    PersistentClassPtr owned(const std::string& className) const;

    std::shared_ptr<Persistence> persistence() const;

    std::weak_ptr<Persistence> persistence_;
    std::string name_, table_, primaryKey_, accessor_;
    std::string file_;  // of the connection; empty before establishConnection
    std::vector<std::string> persisted_;
    std::map<std::string, AttributeOptions> attributes_;
    std::map<std::string, Relation> relations_;
};

// The classes, attribute types and connections of one program.
class Persistence final : public mv::Object {
public:
    using Report = std::function<void(const std::string& description)>;
    explicit Persistence(Report report = nullptr) : report_(std::move(report)) {}
    std::string_view typeName() const override { return "Persistence"; }

    void addType(const std::string& name, AttributeType type) { types_[name] = std::move(type); }
    const AttributeType* type(const std::string& name) const;

    // Declares (or declares again) a class of that name.
    PersistentClassPtr persistent(const std::string& name, const PersistentOptions& options = {});
    PersistentClassPtr find(const std::string& name) const;

    std::shared_ptr<platform::Database> open(const std::string& file);
    void close(const std::string& file) { databases_.close(file); }
    // A stored text of `table` that did not decode: reported, and a copy of the file kept before the next
    // write.
    void damaged(const std::string& file, const std::string& table, const std::string& column,
                 const mv::Value& row);
    void beforeWrite(const std::string& file);
    // Tells `told` after every statement that wrote to the file and succeeded (one per file).
    void onWritten(const std::string& file, std::function<void()> told) {
        onWritten_[file] = std::move(told);
    }
    void written(const std::string& file) const;
    void report(const std::string& text) const {
        if (report_) report_(text);
    }

private:
    Report report_;
    std::map<std::string, AttributeType> types_;
    std::map<std::string, PersistentClassPtr> classes_;
    platform::Databases databases_;
    std::set<std::string> copyBeforeWrite_;
    std::map<std::string, std::function<void()>> onWritten_;
};

}  // namespace mvlibrary
