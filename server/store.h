// SPDX-License-Identifier: MIT
// Where the hall is kept: its entries and the recordings they were verified from, stored by the
// SHA-256 of their bytes. SQLite in the state folder by default; PostgreSQL by URL, so that
// several servers can share one table. Each opens, creates or upgrades its own schema.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hallserver {

struct Entry {
    std::string id;  // the first 16 hex digits of the game's hash
    std::string name;
    int score = 0;
    int level = 0;
    std::uint32_t ticks = 0;
    std::string date;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::int64_t rank = 0;
};

struct NewGame {
    std::string gameHash;
    std::string contentHash;
    std::string name;
    int score = 0;
    int level = 0;
    std::uint32_t ticks = 0;
    std::string date;
};

// The schema this server makes; older ones are brought up to it when opened.
inline constexpr int schemaVersion = 1;

class Store {
public:
    virtual ~Store() = default;
    enum class Added { New, Duplicate, Failed };
    // Stores a verified game and its recording in one transaction. New: *entry is the game with
    // its rank; Duplicate: *entry is the game already there with the same inputs.
    virtual Added add(const NewGame& game, const std::vector<unsigned char>& recording, Entry* entry,
                      std::string* error) = 0;
    // The game with these inputs, when the hall has it: *found says.
    virtual bool find(const std::string& gameHash, Entry* entry, bool* found, std::string* error) = 0;
    // Best first: a higher score, then fewer ticks, then the earlier entry.
    virtual bool page(int limit, int offset, std::vector<Entry>* entries, std::string* error) = 0;
    virtual bool total(std::int64_t* count, std::string* error) = 0;
    // The stored bytes of an entry's recording; false when there is no such entry.
    virtual bool recording(const std::string& id, std::vector<unsigned char>* bytes, std::string* error) = 0;
    // Removes an entry, and its recording when no other entry has the same bytes; *found false
    // when there was none.
    virtual bool remove(const std::string& id, bool* found, std::string* error) = 0;
    // The database's own check of itself; *report says what it found.
    virtual bool check(std::string* report) = 0;
};

// url empty: SQLite at STATE/hall.sqlite; "postgresql://…" or "postgres://…": that database.
std::unique_ptr<Store> openStore(const std::string& stateFolder, const std::string& url, std::string* error);
std::unique_ptr<Store> openSqlite(const std::string& path, std::string* error);
std::unique_ptr<Store> openPostgres(const std::string& url, std::string* error);

}  // namespace hallserver
