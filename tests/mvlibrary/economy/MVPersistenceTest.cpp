/*
 * Drives persistent classes over real SQLite files and checks both sides of each conversion: the
 * object's attributes and the raw column. A class is declared on MVDB, connected to a file, then
 * given attributes and relations. Its objects are inserted or updated by save() and come back
 * through find(), whose result is called to get the next object. Raw SQL on the class's connection
 * creates the tables and plants values that save() would not write. Bad calls raise errors, while
 * failed writes are reported to the rig and answered by the return value.
 */
#include "mvlibrary/economy/MVPersistence.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/economy/MVDB.h"

#include <gtest/gtest.h>
#include <string>

using mvlibrary::MVDB;
using mvlibrary::PersistentClassPtr;

namespace {

// The order of the members matters: db and file are initialised from rig, so rig has to be
// declared first.
class Persistence : public ::testing::Test {
protected:
    testing_support::StoreRig rig;
    std::shared_ptr<MVDB> db = MVDB::of(rig.engine);
    std::string file = rig.doc("things.sqlite");

    // A class over a table of texts, a set and a truth value, on `path`.
    PersistentClassPtr things(const std::string& name = "Things", const std::string& path = {}) {
        // The class name is free while the table name is fixed, so several classes can work on the
        // same table. An empty path means the fixture's own file.
        PersistentClassPtr c = db->persistent(name, {.tableName = "things"});
        c->establishConnection("sqlite3", path.empty() ? file : path);
        // IF NOT EXISTS, because a test may call this more than once for the same file.
        c->connection()->execute(
            "CREATE TABLE IF NOT EXISTS things (id INTEGER PRIMARY KEY, name TEXT, data TEXT, flag TEXT)");
        c->hasP("name", {.isa = "string"});
        c->hasP("data", {.isa = "serializable", .defaultValue = mv::Value(mv::table()), .coerce = true});
        c->hasP("flag", {.isa = "bool", .coerce = true});
        return c;
    }
    // Reads row 1 past the class's conversions. The column may also be an expression such as
    // typeof(flag), as SQLite labels the result with the expression's text. The marker for a
    // missing row keeps that case apart from an empty column.
    mv::Value raw(const PersistentClassPtr& c, const std::string& column, const std::string& of = "things") {
        const auto rows = c->connection()->query("SELECT " + column + " FROM " + of + " WHERE id = 1");
        return rows.empty() ? mv::Value("<no row>") : rows.front()->get(column);
    }
};

TEST_F(Persistence, TextsComeBackAsTheyWereWhateverTheyHold) {
    const auto c = things();
    // Quotes, a column's name, brackets, a backslash and a piece of SQL: each would change the
    // statement if it were pasted into it instead of bound.
    for (const char* text : {"he said \"go\"", "id", "(x)", "a\\b", "it's", "'); DROP TABLE things; --"}) {
        // Emptying the table keeps the counts below at 1 and lets SQLite hand out id 1 again, the
        // row that raw() reads.
        c->connection()->execute("DELETE FROM things");
        const auto o = c->make(mv::record({{"name", text}}));
        o->save();
        EXPECT_EQ(raw(c, "name"), mv::Value(text)) << "stored as it is";
        // The text is then looked for by key, by attribute and by a condition with a bound value,
        // since each way builds its own query.
        const auto back = c->find(o->get("id"))();
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(back->get("name"), mv::Value(text));
        EXPECT_EQ(c->findBy("name", text).size(), 1u) << text;
        EXPECT_EQ(c->find("name = ?", {text}).size(), 1u) << text;
    }
}

TEST_F(Persistence, TablesAreJsonTextAndEmptyContainersReadBackEmpty) {
    const auto c = things();
    const auto o = c->create(mv::record({{"data", mv::table()}}));
    // An empty table does not tell whether it is a list or a set of names. It is written as a
    // list, and both spellings have to read back as an empty table rather than as nothing.
    EXPECT_EQ(raw(c, "data"), mv::Value("[]"));
    for (const char* stored : {"[]", "{}"}) {
        c->connection()->execute("UPDATE things SET data = ? WHERE id = 1", {stored});
        const mv::Value data = c->find(1)()->get("data");
        ASSERT_TRUE(data.isTable()) << stored;
        EXPECT_TRUE(data.table()->empty()) << stored;
    }
    const auto set = c->find(1)();
    // A set with names in it becomes a JSON object, and the update goes to the row that was found.
    set->set("data", mv::Value(mv::record({{"kWeaponLaser", true}})));
    set->save();
    EXPECT_EQ(raw(c, "data"), mv::Value(R"({"kWeaponLaser":true})"));
    EXPECT_EQ(c->find(1)()->get("data").table()->get("kWeaponLaser"), mv::Value(true));
}

TEST_F(Persistence, TruthValuesAreTextsAndReadInAnyCase) {
    const auto c = things();
    c->create(mv::record({{"flag", false}}));
    EXPECT_EQ(raw(c, "flag"), mv::Value("false"));
    EXPECT_EQ(raw(c, "typeof(flag)"), mv::Value("text")) << "bound as text, not 0";
    EXPECT_EQ(c->find(1)()->get("flag"), mv::Value(false));
    struct Case {
        const char* stored;
        bool read;
    } cases[] = {{"TRUE", true}, {"True", true}, {"true", true}, {"FALSE", false}, {"yes", false}};
    for (const Case& k : cases) {
        // Written by SQL, because saving the attribute would store its own lower-case spelling.
        // Text other than "true" in some case reads as false, as "yes" shows.
        c->connection()->execute("UPDATE things SET flag = ? WHERE id = 1", {k.stored});
        EXPECT_EQ(c->find(1)()->get("flag"), mv::Value(k.read)) << k.stored;
    }
}

TEST_F(Persistence, ANewObjectIsInsertedOnceAndThenUpdated) {
    const auto c = things();
    // This row takes id 1, so the 2 answered below can only be the key of the second object, not a
    // count of changed rows.
    c->create(mv::record({{"name", "first"}}));
    const auto o = c->make(mv::record({{"name", "second"}}));
    EXPECT_FALSE(o->existsInTable());
    EXPECT_EQ(o->save(), mv::Value(2)) << "the new row id";
    o->set("name", "renamed");
    // An update answers the same key again, so the caller need not know which of the two happened.
    EXPECT_EQ(o->save(), mv::Value(2));
    EXPECT_EQ(c->find().size(), 2u) << "updated, not inserted again";
    EXPECT_EQ(c->find(2)()->get("name"), mv::Value("renamed"));
    // An attribute set to nothing is left out: the column keeps its value.
    o->set("name", mv::Value());
    o->save();
    EXPECT_EQ(c->find(2)()->get("name"), mv::Value("renamed"));
}

TEST_F(Persistence, TwoClassesOnTwoFilesStayApartAndOneFileIsOneConnection) {
    const auto a = things("A");
    const auto b = things("B", rig.doc("other.sqlite"));
    const auto a2 = things("A2");
    // Both rows get id 1, each in its own file. If the classes shared a connection, the counts and
    // the name below would mix.
    a->create(mv::record({{"name", "in a"}}));
    b->create(mv::record({{"name", "in b"}}));
    EXPECT_EQ(a->find().size(), 1u);
    EXPECT_EQ(b->find().size(), 1u);
    EXPECT_EQ(b->find(1)()->get("name"), mv::Value("in b"));
    EXPECT_EQ(a2->connection(), a->connection());
    EXPECT_NE(b->connection(), a->connection());
}

TEST_F(Persistence, BadCallsStopWithTheirMessages) {
    const auto c = things();
    // Turns a raised error into its text. When nothing is raised, the marker makes the comparison
    // fail instead of letting the call pass unnoticed.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const mv::Error& e) {
            return std::string(e.what());
        }
        return std::string("<nothing raised>");
    };
    EXPECT_NE(message([&] { c->find(mv::Value(mv::table())); }).find("number or string expected"),
              std::string::npos);
    EXPECT_EQ(message([&] { c->findBy("name", mv::Value()); }), "Cannot find without a value");
    // Declared without a connection: that is allowed, and the error comes with the first query.
    const auto loose = db->persistent("Loose");
    EXPECT_EQ(message([&] { loose->find(); }), "No connection for class Loose");
    EXPECT_EQ(message([&] { loose->hasOne("Nobody"); }), "Unknown class Nobody");
    // Attributes are checked when the object is made, before any save: 5 is no string, and "nope"
    // was not declared. Just the attribute's name is looked for in the message.
    EXPECT_NE(message([&] { c->make(mv::record({{"name", 5}})); }).find("name"), std::string::npos);
    EXPECT_NE(message([&] { c->make(mv::record({{"nope", 5}})); }).find("nope"), std::string::npos);
}

TEST_F(Persistence, ADamagedSetReadsEmptyIsReportedAndTheFileIsCopiedBeforeTheNextWrite) {
    const auto c = things();
    c->create(mv::record({{"name", "x"}}));
    // Planted behind the class's back, so the damage is first met when the row is read.
    c->connection()->execute("UPDATE things SET data = 'not json' WHERE id = 1");
    const auto o = c->find(1)();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->get("data").table()->empty());
    ASSERT_FALSE(rig.hits().empty());
    const std::string hit = rig.hits().back();
    // The report has to lead to the exact place: table, column and row id.
    for (const char* part : {"things", "data", "1"})
        EXPECT_NE(hit.find(part), std::string::npos) << hit;
    EXPECT_FALSE(platform::files::exists(file + "-damaged-1")) << "nothing written yet";
    // This save replaces the damaged text, so the whole file has to be copied before it. Reading
    // alone changes nothing and makes no copy.
    o->save();
    ASSERT_TRUE(platform::files::exists(file + "-damaged-1"));
    // The copy is opened as a database to show that it is a usable file and still holds the old
    // text.
    const auto kept = platform::Database::openReadOnly(file + "-damaged-1");
    EXPECT_EQ(kept->query("SELECT data FROM things").front()->get("data"), mv::Value("not json"));
}

TEST_F(Persistence, OneToOneReadsTheOwnedRowAnewAndStoresItsKey) {
    const auto owned = things();
    const auto current = db->persistent("Current");
    current->establishConnection("sqlite3", file);
    // The class was given no table name, so its table is the class name in lower case.
    current->connection()->execute("CREATE TABLE current (id INTEGER PRIMARY KEY, thing_id INTEGER)");
    current->hasOne("thing", {.className = "Things", .foreignKey = "thing_id"});
    // create() saves the thing at once, so it already has a key for setOne() to take.
    const auto t = owned->create(mv::record({{"name", "owned"}}));
    const auto cur = current->make();
    EXPECT_EQ(cur->getOne("thing"), nullptr);
    cur->setOne("thing", t);
    cur->save();
    EXPECT_EQ(raw(current, "typeof(thing_id)", "current"), mv::Value("integer"));
    // Changed after the key was stored: the owner keeps just the key, so getOne() must fetch the
    // new name from the row.
    t->set("name", "changed");
    t->save();
    EXPECT_EQ(current->find(1)()->getOne("thing")->get("name"), mv::Value("changed"));
}

}  // namespace

namespace {

TEST(LibraryDatabase, IsDataDbInTheDocumentsAndCopiesADefaultOverIt) {
    testing_support::StoreRig rig;
    const auto db = MVDB::of(rig.engine);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->path(), rig.doc("data.db"));
    // An old file lies there first, so the copy has to overwrite it and not merely fill a gap.
    rig.put(rig.doc("data.db"), "old");
    rig.put(rig.resources / "shipped.db", "shipped");
    ASSERT_TRUE(db->copyDefaultDB(platform::Folder::Resource, "shipped.db").ok());
    EXPECT_EQ(rig.text(rig.doc("data.db")), "shipped");
    EXPECT_FALSE(rig.engine.globals().has("db")) << "no connection of its own";
}

}  // namespace

namespace {

TEST(Relations, AnOwnerSavesItsQueuedObjectsPointingToItAndFindsThemAgain) {
    testing_support::StoreRig rig;
    const auto db = MVDB::of(rig.engine);
    const auto box = db->persistent("Box");
    box->establishConnection("sqlite3", rig.doc("boxes.sqlite"));
    box->connection()->execute("CREATE TABLE box (id INTEGER PRIMARY KEY, label TEXT)");
    box->connection()->execute("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT, box_id INTEGER)");
    box->hasP("label", {});
    // Both classes must be declared before they are related, because a relation to an unknown
    // class is refused. The shared path gives them one connection and so one database.
    const auto item = db->persistent("Item");
    item->establishConnection("sqlite3", rig.doc("boxes.sqlite"));
    item->hasP("name", {});
    item->hasOne("Box");   // the field "box", the key "box_id"
    box->hasMany("Item");  // the field "items"

    const auto b = box->make(mv::record({{"label", "tools"}}));
    const auto hammer = item->make(mv::record({{"name", "hammer"}}));
    const auto saw = item->make(mv::record({{"name", "saw"}}));
    // This queues the objects and writes nothing to their table; both are new and are inserted by
    // the box's save.
    b->setMany("items", mv::Value(mv::list({mv::Value(hammer), mv::Value(saw)})));
    b->save();  // a new box: its key exists only now, and the items take it
    EXPECT_EQ(item->find().size(), 2u);
    const auto found = box->find(1)()->getMany("items");
    ASSERT_EQ(found.size(), 2u);
    // Follows the relation back from an item to its box, which works only if the box's new key was
    // stored in box_id.
    EXPECT_EQ(found[0]->getOne("box")->get("label"), mv::Value("tools"));

    auto message = [](auto&& f) {
        try {
            f();
        } catch (const mv::Error& e) {
            return std::string(e.what());
        }
        return std::string("<nothing raised>");
    };
    EXPECT_EQ(message([&] { b->setMany("items", mv::Value(5)); }), "Not an array of object");
    // The list is well formed but holds a box, so the class of each element is checked too.
    EXPECT_EQ(message([&] { b->setMany("items", mv::Value(mv::list({mv::Value(b)}))); }),
              "Not an object of class Item (got object)");
}

}  // namespace

namespace {

TEST(FailedWrites, AreReportedAndAnsweredNotRaised) {
    testing_support::StoreRig rig;
    const auto db = MVDB::of(rig.engine);
    const auto c = db->persistent("Ghost");  // its table does not exist: every write fails
    c->establishConnection("sqlite3", rig.doc("ghost.sqlite"));
    c->hasP("name", {});
    const auto o = c->make(mv::record({{"name", "x"}}));
    // A failed insert answers nil instead of a key, and the object stays new, so a later save
    // would try to insert it again rather than update a missing row.
    EXPECT_TRUE(o->save().isNil());
    EXPECT_FALSE(o->existsInTable()) << "still new";
    EXPECT_NE(o->deleteRow(), 0);
    // One report for the save and one for the delete.
    ASSERT_EQ(rig.hits().size(), 2u);
    EXPECT_NE(rig.hits().front().find("ghost"), std::string::npos) << rig.hits().front();
}

}  // namespace
