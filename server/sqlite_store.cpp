// SPDX-License-Identifier: MIT
// The hall in one SQLite file, in write-ahead-log mode, every commit synced before the answer.
#include <sqlite3.h>

#include "server/sql_store.h"

namespace hallserver {

namespace {

class SqliteConnection : public Connection {
public:
    // Takes ownership of db: the destructor closes it, so the caller must not.
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    // Compiles the first statement in sql, binds params, then steps it to its end. rows may be
    // null when the result is of no interest; after a failure half way it holds the rows read so
    // far.
    bool run(const std::string& sql, const std::vector<Value>& params, std::vector<Row>* rows,
             std::string* error) override {
        if (rows != nullptr) rows->clear();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK) {
            *error = sqlite3_errmsg(db_);
            return false;
        }
        // Finalizes the statement on every return from here on. The error text is copied into
        // *error before this runs, while it still belongs to the failed call.
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{statement};
        // "$N" is a named parameter to SQLite, numbered in the order first met: the statements
        // name theirs in order, so $N is the N-th.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = sqlite3_bind_parameter_index(statement, ("$" + std::to_string(i + 1)).c_str());
            // Index 0 means the statement has no such parameter; the value is passed over, not
            // reported.
            if (at == 0) continue;
            const Value& v = params[i];
            int bound = SQLITE_OK;
            switch (v.type) {
                case Value::Type::Null:
                    bound = sqlite3_bind_null(statement, at);
                    break;
                case Value::Type::Integer:
                    bound = sqlite3_bind_int64(statement, at, v.integer);
                    break;
                case Value::Type::Text:
                    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so the
                    // binding does not depend on how long params lives.
                    bound = sqlite3_bind_text(statement, at, v.bytes.data(), static_cast<int>(v.bytes.size()),
                                              SQLITE_TRANSIENT);
                    break;
                case Value::Type::Blob:
                    bound = sqlite3_bind_blob(statement, at, v.bytes.data(), static_cast<int>(v.bytes.size()),
                                              SQLITE_TRANSIENT);
                    break;
            }
            if (bound != SQLITE_OK) {
                *error = sqlite3_errmsg(db_);
                return false;
            }
        }
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) return true;
            if (step != SQLITE_ROW) {
                *error = sqlite3_errmsg(db_);
                return false;
            }
            // Without rows the loop still steps on, since the statement has finished only at
            // SQLITE_DONE.
            if (rows == nullptr) continue;
            Row row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                Value v;
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_NULL:
                        break;
                    case SQLITE_INTEGER:
                        v = Value::of(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
                        break;
                    // Text, blobs and floating-point values all come back as bytes marked Text.
                    // The blob call goes first because it may convert the value, and the size must
                    // be that of the converted form. A zero-length blob gives a null pointer and
                    // leaves the bytes empty.
                    default: {
                        const void* data = sqlite3_column_blob(statement, c);
                        const int size = sqlite3_column_bytes(statement, c);
                        v.type = Value::Type::Text;
                        if (data != nullptr)
                            v.bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
                    }
                }
                row.push_back(std::move(v));
            }
            rows->push_back(std::move(row));
        }
    }
    // A writer takes the file's lock at once, so that it never fails half way for a reader.
    const char* beginWrite() const override { return "BEGIN IMMEDIATE"; }

private:
    sqlite3* db_;
};

bool integrity(Connection& db, std::string* report) {
    std::vector<Row> rows;
    if (!db.run("PRAGMA integrity_check", {}, &rows, report)) return false;
    // A sound file answers with the single row "ok". The size is tested first, so an empty result
    // never reaches rows[0].
    if (rows.size() != 1 || rows[0][0].bytes != "ok") {
        *report = "integrity_check:";
        for (const Row& row : rows) *report += " " + row[0].bytes;
        return false;
    }
    // integrity_check does not look at foreign keys, so they need this second pass, which returns
    // one row for each broken reference.
    if (!db.run("PRAGMA foreign_key_check", {}, &rows, report)) return false;
    if (!rows.empty()) {
        *report = std::to_string(rows.size()) + " rows fail their references";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Store> openSqlite(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "cannot be opened");
        // SQLite usually hands out a handle even when opening fails, and it must be closed, after
        // its message has been read. Closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // A lock held by another connection is waited for up to 10 seconds before the statement fails
    // as busy.
    sqlite3_busy_timeout(db, 10000);
    auto connection = std::make_unique<SqliteConnection>(db);
    std::vector<Row> rows;
    // An answer of 201 means the game is on disk: a full sync at each commit.
    for (const char* pragma :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
        // synchronous and foreign_keys belong to the connection and are not kept in the file, so
        // they are set at each opening.
        if (!connection->run(pragma, {}, &rows, error)) {
            *error = path + ": " + *error;
            return nullptr;
        }
    }
    std::vector<std::unique_ptr<Connection>> connections;
    connections.push_back(std::move(connection));
    auto store = std::make_unique<SqlStore>(std::move(connections),
                                            Dialect{"BLOB", "INTEGER PRIMARY KEY AUTOINCREMENT"}, integrity);
    if (!store->prepare({}, error)) {
        *error = path + ": " + *error;
        return nullptr;
    }
    return store;
}

std::unique_ptr<Store> openStore(const std::string& stateFolder, const std::string& url, std::string* error) {
    if (url.empty()) return openSqlite(stateFolder + "/hall.sqlite", error);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return openPostgres(url, error);
    *error = "--database takes a postgresql:// address";
    return nullptr;
}

}  // namespace hallserver
