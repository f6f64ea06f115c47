/*
 * Maps declared classes of objects to SQLite tables and back. A class holds attributes, relations
 * and a database file name; its finders build SQL, and query turns rows into objects through
 * fromRow. Saving goes the other way: encode turns values into storable ones and write runs the
 * statement, with the persistence's hooks before and after it. Classes reach each other by name
 * through the shared persistence, so a class must be registered before another declares a relation
 * to it, and a connection must be established before any finder or save.
 */
#include "mvlibrary/economy/MVPersistence.h"

#include "platform/core/Json.h"
#include "platform/io/Files.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace mvlibrary {

namespace {

// SQLite's own success code, so write can answer it beside the codes of failed statements.
constexpr int kSqliteOk = 0;

// A base not listed here accepts any value, so an attribute with an unknown type name goes
// unchecked.
bool hasBase(const mv::Value& v, const std::string& base) {
    if (base == "number") return v.isNumber();
    if (base == "string") return v.isString();
    if (base == "boolean") return v.isBoolean();
    if (base == "table") return v.isTable();
    return true;
}

// "game.Level" becomes "game_level". The result also enters default relation and foreign key
// names, so changing this rule would change column names as well.
std::string defaultTableName(const std::string& name) {
    std::string t = name;
    std::replace(t.begin(), t.end(), '.', '_');
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t;
}

}  // namespace

// --- objects ---

std::string_view PersistentObject::typeName() const {
    return class_->name();
}

mv::Value PersistentObject::get(const std::string& attribute) const {
    mv::check(class_->declares(attribute), "No attribute '" + attribute + "' in class " + class_->name());
    return values_->get(attribute);
}

// The check comes first, so a value of the wrong type or an undeclared attribute does not reach
// the stored values.
void PersistentObject::set(const std::string& attribute, mv::Value value) {
    class_->checkType(attribute, value);
    values_->set(attribute, std::move(value));
}

// Answers the primary key, or nil when this row or a queued owned object could not be written.
// exists_ chooses between UPDATE and INSERT. The own row is written before the queued objects,
// because they need its key for their foreign keys.
mv::Value PersistentObject::save() {
    PersistentClass& c = *class_;
    std::vector<std::string> columns;
    std::vector<mv::Value> values;
    for (const std::string& attribute : c.persisted()) {
        const mv::Value v = values_->get(attribute);
        // Columns and values are filled together, so equal indexes belong together in both
        // statements below.
        if (v.isNil()) continue;
        columns.push_back(attribute);
        values.push_back(PersistentClass::encode(v));
    }
    const mv::Value key = values_->get(c.primaryKey());
    if (exists_) {
        // Assignments sorted by column, the key's own assignment left out.
        std::vector<std::pair<std::string, mv::Value>> assignments;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] != c.primaryKey()) assignments.emplace_back(columns[i], values[i]);
        }
        // Sorting makes the statement text independent of declaration order: name and coins give
        // SET "coins" = ?, "name" = ?. The key is bound last, for the WHERE mark.
        std::sort(assignments.begin(), assignments.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // An object with nothing but its key needs no statement, yet its queued objects are still
        // saved below.
        if (!assignments.empty()) {
            std::string sql = "UPDATE " + PersistentClass::quoted(c.tableName()) + " SET ";
            std::vector<mv::Value> bound;
            for (std::size_t i = 0; i < assignments.size(); ++i) {
                sql += (i ? ", " : "") + PersistentClass::quoted(assignments[i].first) + " = ?";
                bound.push_back(assignments[i].second);
            }
            sql += " WHERE " + PersistentClass::quoted(c.primaryKey()) + " = ?";
            bound.push_back(key);
            if (c.write(sql, bound) != kSqliteOk) return {};
        }
    } else {
        std::string sql = "INSERT INTO " + PersistentClass::quoted(c.tableName());
        if (columns.empty()) {
            // SQLite takes no empty column list, so a row without values needs this form.
            sql += " DEFAULT VALUES";
        } else {
            std::string names, marks;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                names += (i ? ", " : "") + PersistentClass::quoted(columns[i]);
                marks += i ? ", ?" : "?";
            }
            sql += " (" + names + ") VALUES (" + marks + ")";
        }
        if (c.write(sql, values) != kSqliteOk) return {};
        // The row id belongs to the connection's latest insert, so it is taken before the owned
        // objects insert their own rows.
        values_->set(c.primaryKey(), static_cast<double>(c.needConnection()->lastInsertRowId()));
        exists_ = true;
    }
    // The queue is emptied before the loop, so if saving an owned object leads back to this one,
    // the same objects are not saved twice.
    auto queued = std::move(subobjects_);
    subobjects_.clear();
    for (const PersistentObjectPtr& sub : queued) {
        // The key may be new: point the owned object here again before it is saved.
        const std::string& field = sub->class_->accessor();
        const std::string link = !field.empty() ? field : c.tableName();
        // The link is optional: an owned class that declares no relation of this name is saved
        // without a foreign key being set.
        if (sub->class_->relations_.count(link)) {
            sub->setOne(link, std::static_pointer_cast<PersistentObject>(shared_from_this()));
        }
        if (sub->save().isNil()) return {};
    }
    return values_->get(c.primaryKey());
}

int PersistentObject::deleteRow() {
    PersistentClass& c = *class_;
    const int rc = c.write("DELETE FROM " + PersistentClass::quoted(c.tableName()) + " WHERE " +
                               PersistentClass::quoted(c.primaryKey()) + " = ?",
                           {values_->get(c.primaryKey())});
    // The values stay, so a later save inserts the object again, under its old key when the key is
    // a persisted attribute.
    if (rc == kSqliteOk) exists_ = false;
    return rc;
}

PersistentObjectPtr PersistentObject::getOne(const std::string& field) const {
    const auto r = class_->relations_.find(field);
    mv::check(r != class_->relations_.end() && !r->second.many,
              "No one-to-one relation '" + field + "' in class " + class_->name());
    const mv::Value key = values_->get(r->second.foreignKey);
    // A nil foreign key means no related object, so no query is made. Otherwise the first matching
    // row is taken, and null comes back when none matches.
    if (key.isNil()) return nullptr;
    const PersistentClassPtr owned = class_->owned(r->second.owned);
    return owned->findBy(owned->primaryKey(), key)();
}

// Only the key is copied into the foreign key attribute; neither object is saved here. An unsaved
// object has no key yet, so the foreign key becomes nil until save links it again. Null clears it
// in memory.
void PersistentObject::setOne(const std::string& field, const PersistentObjectPtr& owned) {
    const auto r = class_->relations_.find(field);
    mv::check(r != class_->relations_.end() && !r->second.many,
              "No one-to-one relation '" + field + "' in class " + class_->name());
    set(r->second.foreignKey, owned ? owned->values_->get(owned->class_->primaryKey()) : mv::Value());
}

std::vector<PersistentObjectPtr> PersistentObject::getMany(const std::string& field) const {
    const auto r = class_->relations_.find(field);
    mv::check(r != class_->relations_.end() && r->second.many,
              "No one-to-many relation '" + field + "' in class " + class_->name());
    const PersistentClassPtr owned = class_->owned(r->second.owned);
    // For a table "player" with key "id" the owned class is searched by "player_id", which it must
    // declare. An object without a key fails in findBy, since a nil value is refused there.
    Rows rows =
        owned->findBy(class_->tableName() + "_" + class_->primaryKey(), values_->get(class_->primaryKey()));
    std::vector<PersistentObjectPtr> list;
    while (auto o = rows())
        list.push_back(o);
    return list;
}

void PersistentObject::setMany(const std::string& field, const mv::Value& list) {
    const auto r = class_->relations_.find(field);
    mv::check(r != class_->relations_.end() && r->second.many,
              "No one-to-many relation '" + field + "' in class " + class_->name());
    mv::check(list.isTable(), "Not an array of object");
    const PersistentClassPtr owned = class_->owned(r->second.owned);
    // All elements are checked before the first one is linked, so a wrong element leaves both the
    // list's objects and the queue unchanged.
    std::vector<PersistentObjectPtr> queued;
    for (const mv::Value& element : list.table()->items()) {
        const auto object = element.as<PersistentObject>();
        mv::check(object && object->class_ == owned, "Not an object of class " + owned->name() + " (got " +
                                                         std::string(mv::typeName(element.type())) + ")");
        queued.push_back(object);
    }
    const auto self = std::static_pointer_cast<PersistentObject>(shared_from_this());
    for (const PersistentObjectPtr& object : queued) {
        const std::string link = !owned->accessor().empty() ? owned->accessor() : class_->tableName();
        // The link may still carry a nil key at this point; save sets it again once this object
        // has been inserted. Until then nothing is written.
        if (owned->relations_.count(link)) object->setOne(link, self);
        subobjects_.push_back(object);
    }
}

// --- classes ---

PersistentClass::PersistentClass(std::weak_ptr<Persistence> persistence, std::string name,
                                 const PersistentOptions& options)
    : persistence_(std::move(persistence)), name_(std::move(name)),
      table_(defaultTableName(options.tableName.empty() ? name_ : options.tableName)),
      primaryKey_(options.primaryKey) {
    // The key is declared as an attribute like any other, so it can be read, searched by and
    // inserted with a given value.
    if (!primaryKey_.empty()) hasP(primaryKey_, {.isa = "number"});
}

std::shared_ptr<Persistence> PersistentClass::persistence() const {
    auto p = persistence_.lock();
    mv::check(p != nullptr, "The persistence of class " + name_ + " is gone");
    return p;
}

void PersistentClass::hasP(const std::string& attribute, AttributeOptions options) {
    // Declaring an attribute again replaces its options without listing the column twice, which
    // would repeat it in INSERT.
    if (!declares(attribute)) persisted_.push_back(attribute);
    attributes_[attribute] = std::move(options);
}

PersistentClassPtr PersistentClass::owned(const std::string& className) const {
    PersistentClassPtr c = persistence()->find(className);
    mv::check(c != nullptr, "Unknown class " + className);
    return c;
}

// For an owned table "player" with key "id" and no options, the relation is called "player" and
// the foreign key "player_id". With a class name given, the name argument becomes the relation's
// name instead.
void PersistentClass::hasOne(const std::string& name, RelationOptions options) {
    const std::string ownedName = options.className.empty() ? name : options.className;
    const PersistentClassPtr o = owned(ownedName);
    mv::check(!o->primaryKey().empty(), "The class " + ownedName + " has not a primary key.");
    const std::string field = options.className.empty() ? o->tableName() : name;
    const std::string foreignKey =
        options.foreignKey.empty() ? o->tableName() + "_" + o->primaryKey() : options.foreignKey;
    hasP(foreignKey, {.isa = "number"});
    relations_[field] = {ownedName, foreignKey, false};
    // The last relation declared here wins; setMany and save use it to link objects of this class
    // to their owner.
    accessor_ = field;
}

void PersistentClass::hasMany(const std::string& name, RelationOptions options) {
    const std::string ownedName = options.className.empty() ? name : options.className;
    const PersistentClassPtr o = owned(ownedName);
    // An owned table "level" gives "levels". No foreign key is kept, because the column lies in
    // the owned class's table.
    const std::string field = options.className.empty() ? o->tableName() + "s" : name;
    relations_[field] = {ownedName, "", true};
}

std::shared_ptr<platform::Database> PersistentClass::establishConnection(const std::string& driver,
                                                                         const std::string& file) {
    mv::check(driver == "sqlite3", "Unknown database driver " + driver);
    file_ = file.empty() ? ":memory:" : file;
    return persistence()->open(file_);
}

std::shared_ptr<platform::Database> PersistentClass::connection() const {
    // An empty file_ means no connection was established, or it was closed; needConnection turns
    // this null into an error.
    if (file_.empty()) return nullptr;
    const auto p = persistence_.lock();
    return p ? p->open(file_) : nullptr;
}

void PersistentClass::closeConnection() {
    if (file_.empty()) return;
    if (auto p = persistence_.lock()) p->close(file_);
    // Clearing the name makes later finders and writes fail until a connection is established
    // again.
    file_.clear();
}

std::shared_ptr<platform::Database> PersistentClass::needConnection() const {
    auto c = connection();
    mv::check(c != nullptr, "No connection for class " + name_);
    return c;
}

void PersistentClass::checkType(const std::string& attribute, const mv::Value& value) const {
    const auto a = attributes_.find(attribute);
    mv::check(a != attributes_.end(), "No attribute '" + attribute + "' in class " + name_);
    if (value.isNil()) return;
    // A registered type is checked by its base, so "bool" takes a boolean; an unregistered name is
    // taken as the base itself, as "number" is. Nil passes for every declared attribute.
    const AttributeType* t = persistence()->type(a->second.isa);
    const std::string base = t ? t->base : a->second.isa;
    mv::check(hasBase(value, base), "Attribute '" + attribute + "' of class " + name_ + " must be a " +
                                        a->second.isa + ", not a " + std::string(mv::typeName(value.type())));
}

// Given values pass through set and its checks, so an undeclared name is refused. Defaults then
// fill only what is still nil, without a type check.
PersistentObjectPtr PersistentClass::make(const mv::TablePtr& values) {
    auto object = std::make_shared<PersistentObject>(
        std::static_pointer_cast<PersistentClass>(shared_from_this()), mv::table());
    if (values) {
        values->forEach(
            [&](const mv::Value& key, const mv::Value& value) { object->set(key.toString(), value); });
    }
    for (const auto& [attribute, options] : attributes_) {
        if (object->values_->get(attribute).isNil() && !options.defaultValue.isNil())
            object->values_->set(attribute, options.defaultValue);
    }
    return object;
}

// The object comes back even when its save failed; an object that was not inserted keeps exists_
// false.
PersistentObjectPtr PersistentClass::create(const mv::TablePtr& values) {
    auto object = make(values);
    object->save();
    return object;
}

std::vector<PersistentObjectPtr> PersistentClass::createAll(const mv::TablePtr& list) {
    std::vector<PersistentObjectPtr> made;
    if (!list) return made;
    for (const mv::Value& element : list->items())
        made.push_back(create(element.tableOr(mv::table())));
    return made;
}

// Text must be converted before make, whose type check would refuse JSON text for a "serializable"
// attribute. Columns holding NULL come out with the attribute's default, as in a new object.
PersistentObjectPtr PersistentClass::fromRow(const mv::TablePtr& row) {
    auto values = mv::table();
    const auto p = persistence();
    row->forEach([&](const mv::Value& key, const mv::Value& stored) {
        const std::string column = key.toString();
        const auto a = attributes_.find(column);
        if (a == attributes_.end()) return;  // a column this class does not know is left alone
        mv::Value value = stored;
        const AttributeType* t = p->type(a->second.isa);
        if (a->second.coerce && t && t->fromText && value.isString()) {
            if (auto converted = t->fromText(value.string())) {
                value = std::move(*converted);
            } else if (t->base == "table") {
                // A damaged set must not stop the program: it reads as empty, and is kept.
                p->damaged(file_, table_, column, row->get(primaryKey_));
                value = mv::Value(mv::table());
            }
        }
        values->set(column, value);
    });
    auto object = make(values);
    // Marks the object as stored, so its next save updates the row instead of inserting another.
    object->exists_ = true;
    return object;
}

Rows PersistentClass::query(const std::string& sql, const std::vector<mv::Value>& values) {
    auto db = needConnection();
    platform::Statement statement = db->prepare(sql);
    statement.bindAll(values);
    // All rows are read before the result is returned, so the caller does not hold an open
    // statement while it walks the objects or writes to the same table.
    std::vector<PersistentObjectPtr> rows;
    while (statement.step())
        rows.push_back(fromRow(statement.row()));
    return Rows(std::move(rows));
}

int PersistentClass::write(const std::string& sql, const std::vector<mv::Value>& values) {
    auto db = needConnection();
    const auto p = persistence();
    // This must precede the statement: a copy of a damaged file is worth keeping only while the
    // file still holds the old content.
    p->beforeWrite(file_);
    try {
        platform::Statement statement = db->prepare(sql);
        statement.bindAll(values);
        while (statement.step()) {
        }
    } catch (const platform::DatabaseError& e) {
        // A full disk or a read-only file is no programming error: told, and answered.
        p->report("MVDB: failed to write to table '" + table_ + "' of '" + file_ + "'. Code " +
                  std::to_string(e.code()) + ", Reason: " + e.what());
        // Leaving here skips written(), so the hook hears of completed writes only.
        return e.code();
    }
    p->written(file_);
    return kSqliteOk;
}

Rows PersistentClass::find() {
    return query("SELECT * FROM " + quoted(table_), {});
}

Rows PersistentClass::find(double primaryKey) {
    return query("SELECT * FROM " + quoted(table_) + " WHERE " + quoted(primaryKey_) + " = ?", {primaryKey});
}

Rows PersistentClass::find(const std::string& condition, const std::vector<mv::Value>& values) {
    std::vector<mv::Value> bound;
    for (const mv::Value& v : values)
        bound.push_back(encode(v));
    // The condition enters the SQL text as written, while the values are bound to its marks:
    // "coins > ?" with 10 becomes WHERE (coins > ?). Values are encoded first, so a boolean
    // compares with the stored "true" or "false".
    return query("SELECT * FROM " + quoted(table_) + " WHERE (" + condition + ")", bound);
}

// The value's type picks the search: nil finds every row, a number is a primary key and a string
// is an SQL condition.
Rows PersistentClass::find(const mv::Value& value) {
    if (value.isNil()) return find();
    if (value.isNumber()) return find(value.number());
    mv::check(value.isString(), "bad argument #1 to 'find' (number or string expected, got " +
                                    std::string(mv::typeName(value.type())) + ")");
    return find(value.string(), {});
}

Rows PersistentClass::findBy(const std::string& attribute, const mv::Value& value) {
    mv::check(!value.isNil(), "Cannot find without a value");
    // The name must be declared before it becomes part of the statement; the value is encoded as
    // save would store it, so equal values match.
    mv::check(declares(attribute), "No attribute '" + attribute + "' in class " + name_);
    return query("SELECT * FROM " + quoted(table_) + " WHERE " + quoted(attribute) + " = ?", {encode(value)});
}

Rows PersistentClass::findBySql(const std::string& sql, const std::vector<mv::Value>& values) {
    // Values are bound as given, without encode. The rows still become objects of this class, and
    // columns it does not declare are skipped.
    return query(sql, values);
}

// The counterpart of the text converters used by fromRow; numbers, strings and nil pass unchanged.
mv::Value PersistentClass::encode(const mv::Value& value) {
    if (value.isTable()) return mv::Value(mv::json::encode(value));
    if (value.isBoolean()) return mv::Value(value.boolean() ? "true" : "false");
    return value;
}

// Doubling an inner quote keeps the name one identifier: a"b becomes "a""b".
std::string PersistentClass::quoted(const std::string& identifier) {
    std::string q = "\"";
    for (char c : identifier)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// --- the program's persistence ---

const AttributeType* Persistence::type(const std::string& name) const {
    const auto t = types_.find(name);
    return t == types_.end() ? nullptr : &t->second;
}

PersistentClassPtr Persistence::persistent(const std::string& name, const PersistentOptions& options) {
    auto c = std::make_shared<PersistentClass>(std::static_pointer_cast<Persistence>(shared_from_this()),
                                               name, options);
    // A second class under the same name replaces the first in later lookups. Classes are owned
    // here and point back weakly, so the two do not keep each other alive.
    classes_[name] = c;
    return c;
}

PersistentClassPtr Persistence::find(const std::string& name) const {
    const auto c = classes_.find(name);
    return c == classes_.end() ? nullptr : c->second;
}

std::shared_ptr<platform::Database> Persistence::open(const std::string& file) {
    return databases_.open(file);
}

void Persistence::damaged(const std::string& file, const std::string& table, const std::string& column,
                          const mv::Value& row) {
    report("MVDB: column '" + column + "' of table '" + table + "', row " + row.toString() +
           ", does not hold JSON; it reads as empty.");
    // Only marked here, since reading changes nothing on disk; the copy is made at the next write.
    // A database in memory has no file to copy.
    if (file != ":memory:") copyBeforeWrite_.insert(file);
}

void Persistence::written(const std::string& file) const {
    const auto told = onWritten_.find(file);
    if (told != onWritten_.end() && told->second) told->second();
}

void Persistence::beforeWrite(const std::string& file) {
    // Erasing the mark means one copy for each time damage was found, not one for every write.
    if (copyBeforeWrite_.erase(file) == 0) return;
    for (unsigned long long n = 1;; ++n) {
        const std::string copy = file + "-damaged-" + std::to_string(n);
        // Earlier copies are not overwritten: if "data.db-damaged-1" exists, the next one is
        // "data.db-damaged-2".
        if (platform::files::exists(copy)) continue;
        const platform::IoStatus s = platform::files::copy(file, copy);
        if (s.ok()) {
            report("MVDB: kept a copy of '" + file + "' as '" + copy + "'.");
        } else {
            // A failed copy is only reported, and the write that asked for it goes ahead.
            report("MVDB: failed to keep a copy of '" + file + "'. Code " + std::to_string(s.code) +
                   ", Reason: " + s.reason);
        }
        return;
    }
}

}  // namespace mvlibrary
