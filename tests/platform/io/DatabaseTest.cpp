/*
 * Tests the SQLite wrapper against real databases, mostly in memory, with temporary folders where
 * a path matters. Values go in as bound parameters and are compared with what a query returns, and
 * failures are checked by their SQLite code. The transaction tests make the body or the commit
 * fail and then run another transaction on the same connection, to show that nothing was left
 * open. The last test covers the registry that shares one connection per path.
 */
#include "platform/io/Database.h"

#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::Database;
using platform::DatabaseError;

namespace {

TEST(Database, ValuesTravelAsBoundParametersAndComeBackAsTheyWent) {
    Database db(":memory:");
    // The column has no declared type, so SQLite applies no conversion and returns each value in
    // the kind it was stored as.
    db.execute("CREATE TABLE t (v)");
    struct Case {
        mv::Value in;
        // Differs from the input only for booleans: SQLite has no such type, so true and false
        // come back as 1 and 0.
        mv::Value out;
    };
    const Case cases[] = {
        {mv::Value(), mv::Value()},
        {true, 1},
        {false, 0},
        {42, 42},
        {-9007199254740991.0, -9007199254740991.0},
        {2.5, 2.5},
        {"text", "text"},
        {"", ""},
        {"it's \"quoted\"; DROP TABLE t; --", "it's \"quoted\"; DROP TABLE t; --"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
    };
    for (const auto& c : cases) {
        // Emptied on every round, so the query below finds just the row of the current case, and
        // the final count sees only the last one.
        db.execute("DELETE FROM t");
        db.execute("INSERT INTO t (v) VALUES (?)", {c.in});
        const auto rows = db.query("SELECT v FROM t");
        ASSERT_EQ(rows.size(), 1u) << c.in.toString();
        EXPECT_EQ(rows[0]->get("v"), c.out) << c.in.toString();
    }
    // The hostile text above stayed data: the table is still there.
    EXPECT_EQ(db.query("SELECT count(*) AS n FROM t")[0]->number("n"), 1);
}

TEST(Database, NamedParametersRowsAndReuseOfAStatement) {
    Database db(":memory:");
    db.execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, level REAL)");
    auto insert = db.prepare("INSERT INTO items (name, level) VALUES (:name, :level)");
    EXPECT_EQ(insert.parameterCount(), 2);
    for (const char* name : {"kVehicleRed", "kWeaponLaser"}) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // second round depends on this.
        insert.reset();
        insert.bind(":name", name).bind(":level", 1.5);
        // False means that the step produced no row, which is normal for a finished insert.
        EXPECT_FALSE(insert.step());
    }
    // The table assigns the ids itself, counting from 1, so the second insert gets 2.
    EXPECT_EQ(db.lastInsertRowId(), 2);
    const auto rows = db.query("SELECT id, name, level FROM items WHERE level > ? ORDER BY id", {1});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->number("id"), 2);
    EXPECT_EQ(rows[1]->string("name"), "kWeaponLaser");
    EXPECT_EQ(rows[0]->number("level"), 1.5);
    EXPECT_THROW(insert.bind(":missing", 1), DatabaseError);
}

TEST(Database, FailuresCarryTheSqliteCode) {
    testing_support::TempDir dir;
    Database db(":memory:");
    db.execute("CREATE TABLE u (k TEXT UNIQUE)");
    db.execute("INSERT INTO u VALUES (?)", {"a"});
    struct Case {
        const char* what;
        std::function<void()> run;
        int code;
    };
    const Case cases[] = {
        {"syntax", [&] { db.prepare("SELEC nothing"); }, SQLITE_ERROR},
        {"two statements", [&] { db.prepare("SELECT 1; SELECT 2"); }, SQLITE_MISUSE},
        {"unique", [&] { db.execute("INSERT INTO u VALUES (?)", {"a"}); }, SQLITE_CONSTRAINT_UNIQUE},
        {"a table cannot be stored", [&] { db.execute("INSERT INTO u VALUES (?)", {mv::table()}); },
         SQLITE_MISMATCH},
        {"open a folder",
         [&] {
             // Opening the folder or the first statement may be what fails; the case accepts the
             // error from either.
             Database d(dir.path());
             d.execute("CREATE TABLE x (a)");
         },
         SQLITE_CANTOPEN},
        {"read-only missing file", [&] { Database::openReadOnly(dir / "none.db"); }, SQLITE_CANTOPEN},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DatabaseError& e) {
            // The low byte of an extended SQLite code is its primary code.
            // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff gives 19, the plain
            // SQLITE_CONSTRAINT. Cases that name a primary code thus accept any extended form of
            // it.
            EXPECT_EQ(e.code() & 0xff, c.code & 0xff) << c.what << ": " << e.what();
            // Only an expected code above 255 is an extended one, and then the full value has to
            // match as well.
            if (c.code > 0xff) {
                EXPECT_EQ(e.code(), c.code) << c.what;
            }
            EXPECT_STRNE(e.what(), "") << c.what;
        }
    }
    // A trailing semicolon and blanks are one statement.
    EXPECT_NO_THROW(db.prepare("SELECT 1 ;  \n"));
}

TEST(Database, TransactionRollsBackWhenItsBodyThrows) {
    Database db(":memory:");
    db.execute("CREATE TABLE t (v)");
    EXPECT_THROW(db.transaction([&] {
        db.execute("INSERT INTO t VALUES (1)");
        throw mv::Error("stop");
    }),
                 mv::Error);
    EXPECT_TRUE(db.query("SELECT v FROM t").empty());
    // Works only if the failed transaction was really closed, since SQLite does not allow one
    // BEGIN inside another. The single row counted afterwards is this one.
    db.transaction([&] { db.execute("INSERT INTO t VALUES (2)"); });
    EXPECT_EQ(db.query("SELECT v FROM t").size(), 1u);
}

TEST(Database, ATransactionWhoseCommitFailsIsRolledBackAndTheNextOneWorks) {
    Database db(":memory:");
    // SQLite leaves foreign keys unenforced unless a connection asks for them; without this the
    // commit would succeed.
    db.execute("PRAGMA foreign_keys = ON");
    db.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    db.execute("CREATE TABLE child (p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    // A deferred foreign key is checked only at COMMIT, which then fails.
    try {
        db.transaction([&] { db.execute("INSERT INTO child VALUES (7)"); });
        FAIL() << "the commit should have failed";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code() & 0xFF, SQLITE_CONSTRAINT);
    }
    // After such a failed COMMIT SQLite keeps the transaction open, so the row disappears only
    // through an explicit rollback. The transaction that follows relies on it too.
    EXPECT_TRUE(db.query("SELECT p FROM child").empty());
    db.transaction([&] { db.execute("INSERT INTO parent VALUES (1)"); });
    EXPECT_EQ(db.query("SELECT id FROM parent").size(), 1u);
}

TEST(Database, ABodyErrorIsWhatATransactionReportsEvenWhenSqliteEndedItAlready) {
    Database db(":memory:");
    db.execute("CREATE TABLE t (v)");
    // A type unrelated to DatabaseError, so the check can tell the body's error from one raised by
    // a rollback that finds no open transaction.
    struct BodyFailed {};
    // COMMIT inside the body ends the transaction; the body's own error must still come out.
    EXPECT_THROW(db.transaction([&] {
        db.execute("COMMIT");
        throw BodyFailed{};
    }),
                 BodyFailed);
    db.transaction([&] { db.execute("INSERT INTO t VALUES (1)"); });
    EXPECT_EQ(db.query("SELECT v FROM t").size(), 1u);
}

TEST(Databases, OneConnectionPerPathThatOutlivesClose) {
    testing_support::TempDir dir;
    platform::Databases dbs;
    auto a = dbs.open(dir / "saves.sqlite");
    EXPECT_EQ(dbs.open(dir / "saves.sqlite"), a);
    EXPECT_NE(dbs.open(dir / "other.sqlite"), a);
    a->execute("CREATE TABLE t (v)");
    a->execute("INSERT INTO t VALUES (?)", {"kept"});
    // Drops the registry's entry, but the caller's pointer keeps its connection usable. Opening
    // the path again therefore gives a second connection, which reads the same row from the file.
    dbs.close(dir / "saves.sqlite");
    EXPECT_FALSE(dbs.isOpen(dir / "saves.sqlite"));
    EXPECT_EQ(a->query("SELECT v FROM t")[0]->string("v"), "kept");
    auto again = dbs.open(dir / "saves.sqlite");
    EXPECT_NE(again, a);
    EXPECT_EQ(again->query("SELECT v FROM t")[0]->string("v"), "kept");
}

}  // namespace
