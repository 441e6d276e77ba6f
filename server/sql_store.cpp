// SPDX-License-Identifier: MIT
#include "server/sql_store.h"

#include <cstdlib>

namespace hallserver {

std::int64_t asInteger(const Value& value) {
    if (value.type == Value::Type::Integer) return value.integer;
    return std::strtoll(value.bytes.c_str(), nullptr, 10);
}

namespace {

// Best first; ties go to the shorter game, then to the one that came first.
constexpr const char* kOrder = "ORDER BY score DESC, ticks ASC, seq ASC";
constexpr const char* kColumns = "id, name, score, level, ticks, created, seq";

Entry entryOf(const Row& row) {
    Entry entry;
    entry.id = row[0].bytes;
    entry.name = row[1].bytes;
    entry.score = static_cast<int>(asInteger(row[2]));
    entry.level = static_cast<int>(asInteger(row[3]));
    entry.ticks = static_cast<std::uint32_t>(asInteger(row[4]));
    entry.date = row[5].bytes;
    return entry;
}

// The games ahead of one: the rank is one more.
bool rankOf(Connection& db, const Row& row, std::int64_t* rank, std::string* error) {
    std::vector<Row> rows;
    if (!db.run("SELECT COUNT(*) FROM games WHERE score > $1 OR (score = $1 AND (ticks < $2 OR "
                "(ticks = $2 AND seq < $3)))",
                {Value::of(asInteger(row[2])), Value::of(asInteger(row[4])), Value::of(asInteger(row[6]))},
                &rows, error) ||
        rows.size() != 1)
        return false;
    *rank = asInteger(rows[0][0]) + 1;
    return true;
}

}  // namespace

SqlStore::SqlStore(std::vector<std::unique_ptr<Connection>> connections, Dialect dialect,
                   std::function<bool(Connection&, std::string*)> checker)
    : connections_(std::move(connections)),
      busy_(connections_.size(), false),
      dialect_(dialect),
      checker_(std::move(checker)) {}

bool SqlStore::with(bool write, const std::function<bool(Connection&)>& body, std::string* error) {
    std::size_t slot = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] {
            for (slot = 0; slot < busy_.size(); ++slot)
                if (!busy_[slot]) return true;
            return false;
        });
        busy_[slot] = true;
    }
    Connection& db = *connections_[slot];
    bool ok = false;
    if (!write) {
        ok = body(db);
    } else if (db.run(db.beginWrite(), {}, nullptr, error)) {
        ok = body(db);
        std::string ignored;
        if (!ok || !db.run("COMMIT", {}, nullptr, error)) {
            db.run("ROLLBACK", {}, nullptr, &ignored);
            ok = false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_[slot] = false;
    }
    freed_.notify_one();
    return ok;
}

bool SqlStore::prepare(const std::vector<std::string>& lockStatements, std::string* error) {
    return with(
        true,
        [&](Connection& db) {
            for (const std::string& statement : lockStatements)
                if (!db.run(statement, {}, nullptr, error)) return false;
            if (!db.run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}, nullptr,
                        error))
                return false;
            std::vector<Row> rows;
            if (!db.run("SELECT MAX(version) FROM schema_version", {}, &rows, error)) return false;
            const std::int64_t found =
                rows.empty() || rows[0][0].type == Value::Type::Null ? 0 : asInteger(rows[0][0]);
            if (found > schemaVersion) {
                *error = "the database's schema is version " + std::to_string(found) +
                         ", newer than this server's " + std::to_string(schemaVersion);
                return false;
            }
            // Each step brings the schema from the version before it; version 1 is the first.
            if (found < 1) {
                const std::string recordings =
                    std::string("CREATE TABLE recordings (hash TEXT PRIMARY KEY, bytes ") + dialect_.blob +
                    " NOT NULL)";
                const std::string games =
                    std::string("CREATE TABLE games (seq ") + dialect_.serialKey +
                    ", id TEXT NOT NULL UNIQUE, game TEXT NOT NULL UNIQUE, "
                    "recording TEXT NOT NULL REFERENCES recordings (hash), "
                    "name TEXT NOT NULL, score INTEGER NOT NULL, level INTEGER NOT NULL, "
                    "ticks BIGINT NOT NULL, created TEXT NOT NULL)";
                if (!db.run(recordings, {}, nullptr, error) || !db.run(games, {}, nullptr, error) ||
                    !db.run("CREATE INDEX games_rank ON games (score DESC, ticks, seq)", {}, nullptr,
                            error) ||
                    !db.run("CREATE INDEX games_recording ON games (recording)", {}, nullptr, error))
                    return false;
            }
            if (found < schemaVersion) {
                if (!db.run("DELETE FROM schema_version", {}, nullptr, error) ||
                    !db.run("INSERT INTO schema_version (version) VALUES ($1)",
                            {Value::of(std::int64_t{schemaVersion})}, nullptr, error))
                    return false;
            }
            return true;
        },
        error);
}

Store::Added SqlStore::add(const NewGame& game, const std::vector<unsigned char>& recording, Entry* entry,
                           std::string* error) {
    Added added = Added::Failed;
    const std::string id = game.gameHash.substr(0, 16);
    const bool ok = with(
        true,
        [&](Connection& db) {
            std::vector<Row> rows;
            // The same game is looked for first, so that nothing is written for it.
            if (!db.run(std::string("SELECT ") + kColumns + " FROM games WHERE game = $1",
                        {Value::of(game.gameHash)}, &rows, error))
                return false;
            if (rows.empty()) {
                std::vector<Row> inserted;
                if (!db.run(
                        "INSERT INTO recordings (hash, bytes) VALUES ($1, $2) ON CONFLICT (hash) DO NOTHING",
                        {Value::of(game.contentHash),
                         Value::blob(std::string(recording.begin(), recording.end()))},
                        nullptr, error) ||
                    !db.run("INSERT INTO games (id, game, recording, name, score, level, ticks, created) "
                            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING seq",
                            {Value::of(id), Value::of(game.gameHash), Value::of(game.contentHash),
                             Value::of(game.name), Value::of(std::int64_t{game.score}),
                             Value::of(std::int64_t{game.level}), Value::of(std::int64_t{game.ticks}),
                             Value::of(game.date)},
                            &inserted, error))
                    return false;
                added = inserted.empty() ? Added::Duplicate : Added::New;
                // Another server of the same database stored the game meanwhile: its recording
                // is the one kept.
                if (added == Added::Duplicate &&
                    !db.run("DELETE FROM recordings WHERE hash = $1 AND NOT EXISTS "
                            "(SELECT 1 FROM games WHERE recording = $1)",
                            {Value::of(game.contentHash)}, nullptr, error))
                    return false;
                if (!db.run(std::string("SELECT ") + kColumns + " FROM games WHERE game = $1",
                            {Value::of(game.gameHash)}, &rows, error) ||
                    rows.size() != 1)
                    return false;
            } else {
                added = Added::Duplicate;
            }
            *entry = entryOf(rows[0]);
            return rankOf(db, rows[0], &entry->rank, error);
        },
        error);
    return ok ? added : Added::Failed;
}

bool SqlStore::find(const std::string& gameHash, Entry* entry, bool* found, std::string* error) {
    *found = false;
    return with(
        false,
        [&](Connection& db) {
            std::vector<Row> rows;
            if (!db.run(std::string("SELECT ") + kColumns + " FROM games WHERE game = $1",
                        {Value::of(gameHash)}, &rows, error))
                return false;
            if (rows.empty()) return true;
            *found = true;
            *entry = entryOf(rows[0]);
            return rankOf(db, rows[0], &entry->rank, error);
        },
        error);
}

bool SqlStore::page(int limit, int offset, std::vector<Entry>* entries, std::string* error) {
    entries->clear();
    return with(
        false,
        [&](Connection& db) {
            std::vector<Row> rows;
            if (!db.run(std::string("SELECT ") + kColumns + " FROM games " + kOrder + " LIMIT $1 OFFSET $2",
                        {Value::of(std::int64_t{limit}), Value::of(std::int64_t{offset})}, &rows, error))
                return false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                entries->push_back(entryOf(rows[i]));
                entries->back().rank = offset + static_cast<std::int64_t>(i) + 1;
            }
            return true;
        },
        error);
}

bool SqlStore::total(std::int64_t* count, std::string* error) {
    return with(
        false,
        [&](Connection& db) {
            std::vector<Row> rows;
            if (!db.run("SELECT COUNT(*) FROM games", {}, &rows, error) || rows.size() != 1) return false;
            *count = asInteger(rows[0][0]);
            return true;
        },
        error);
}

bool SqlStore::recording(const std::string& id, std::vector<unsigned char>* bytes, std::string* error) {
    bool found = false;
    const bool ok = with(
        false,
        [&](Connection& db) {
            std::vector<Row> rows;
            if (!db.run(
                    "SELECT r.bytes FROM games g JOIN recordings r ON r.hash = g.recording WHERE g.id = $1",
                    {Value::of(id)}, &rows, error))
                return false;
            if (rows.size() == 1) {
                found = true;
                bytes->assign(rows[0][0].bytes.begin(), rows[0][0].bytes.end());
            }
            return true;
        },
        error);
    if (ok && !found) error->clear();
    return ok && found;
}

bool SqlStore::remove(const std::string& id, bool* found, std::string* error) {
    *found = false;
    return with(
        true,
        [&](Connection& db) {
            std::vector<Row> rows;
            if (!db.run("SELECT recording FROM games WHERE id = $1", {Value::of(id)}, &rows, error))
                return false;
            if (rows.empty()) return true;
            *found = true;
            const Value hash = rows[0][0];
            return db.run("DELETE FROM games WHERE id = $1", {Value::of(id)}, nullptr, error) &&
                   db.run(
                       "DELETE FROM recordings WHERE hash = $1 AND NOT EXISTS "
                       "(SELECT 1 FROM games WHERE recording = $1)",
                       {Value::of(hash.bytes)}, nullptr, error);
        },
        error);
}

bool SqlStore::check(std::string* report) {
    return with(
        false,
        [&](Connection& db) {
            if (!checker_(db, report)) return false;
            // Every game has its recording, and every stored recording is one of a game's.
            std::vector<Row> rows;
            if (!db.run(
                    "SELECT (SELECT COUNT(*) FROM games g WHERE NOT EXISTS (SELECT 1 FROM recordings r WHERE "
                    "r.hash = g.recording)), (SELECT COUNT(*) FROM recordings r WHERE NOT EXISTS (SELECT 1 "
                    "FROM "
                    "games g WHERE g.recording = r.hash))",
                    {}, &rows, report) ||
                rows.size() != 1)
                return false;
            if (asInteger(rows[0][0]) != 0 || asInteger(rows[0][1]) != 0) {
                *report = std::to_string(asInteger(rows[0][0])) + " games without their recording, " +
                          std::to_string(asInteger(rows[0][1])) + " recordings of no game";
                return false;
            }
            *report = "ok";
            return true;
        },
        report);
}

}  // namespace hallserver
