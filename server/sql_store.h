// SPDX-License-Identifier: MIT
// The hall's store over SQL connections: the same statements for SQLite and PostgreSQL.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "server/database.h"
#include "server/store.h"

namespace hallserver {

class SqlStore : public Store {
public:
    // connections: one or more open connections, handed to one statement group at a time.
    SqlStore(std::vector<std::unique_ptr<Connection>> connections, Dialect dialect,
             std::function<bool(Connection&, std::string*)> checker);
    // Makes the schema, or upgrades an older one; false with *error.
    bool prepare(const std::vector<std::string>& lockStatements, std::string* error);

    Added add(const NewGame& game, const std::vector<unsigned char>& recording, Entry* entry,
              std::string* error) override;
    bool find(const std::string& gameHash, Entry* entry, bool* found, std::string* error) override;
    bool page(int limit, int offset, std::vector<Entry>* entries, std::string* error) override;
    bool total(std::int64_t* count, std::string* error) override;
    bool recording(const std::string& id, std::vector<unsigned char>* bytes, std::string* error) override;
    bool remove(const std::string& id, bool* found, std::string* error) override;
    bool check(std::string* report) override;

private:
    // Runs body on a free connection; with write, inside a transaction that commits when body
    // returns true and is rolled back otherwise.
    bool with(bool write, const std::function<bool(Connection&)>& body, std::string* error);

    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<bool> busy_;
    std::mutex mutex_;
    std::condition_variable freed_;
    Dialect dialect_;
    std::function<bool(Connection&, std::string*)> checker_;
};

}  // namespace hallserver
