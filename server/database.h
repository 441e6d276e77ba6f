// SPDX-License-Identifier: MIT
// One connection to a SQL database, with parameters bound, never spliced into the text: the
// little the hall's store needs of SQLite and of PostgreSQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hallserver {

struct Value {
    enum class Type { Null, Integer, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    std::string bytes;  // text or blob

    static Value of(std::int64_t v) { return {Type::Integer, v, {}}; }
    static Value of(const std::string& s) { return {Type::Text, 0, s}; }
    static Value blob(std::string b) { return {Type::Blob, 0, std::move(b)}; }
};
using Row = std::vector<Value>;

class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement; $1, $2 … in sql are params. Rows come back as the columns' types say
    // (PostgreSQL gives integers as text; Value::asInteger reads either).
    virtual bool run(const std::string& sql, const std::vector<Value>& params, std::vector<Row>* rows,
                     std::string* error) = 0;
    virtual const char* beginWrite() const = 0;
};

std::int64_t asInteger(const Value& value);

// The dialects differ in the schema's types and in how a write transaction starts.
struct Dialect {
    const char* blob;
    const char* serialKey;
};

}  // namespace hallserver
