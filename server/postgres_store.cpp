// SPDX-License-Identifier: MIT
// The hall in a PostgreSQL database, which several servers may share: a few connections per
// server, every statement with its parameters sent apart from its text.
#include <libpq-fe.h>

#include "server/sql_store.h"

namespace hallserver {

namespace {

constexpr int kConnections = 8;
// The type of bytea columns, as the server's catalogue numbers it.
constexpr Oid kByteaType = 17;

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(PGconn* db) : db_(db) {}
    ~PostgresConnection() override { PQfinish(db_); }

    bool run(const std::string& sql, const std::vector<Value>& params, std::vector<Row>* rows,
             std::string* error) override {
        if (rows != nullptr) rows->clear();
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0);
        std::vector<int> formats(params.size(), 0);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Value& v = params[i];
            if (v.type == Value::Type::Null) continue;
            texts[i] = v.type == Value::Type::Integer ? std::to_string(v.integer) : v.bytes;
            values[i] = texts[i].data();
            lengths[i] = static_cast<int>(texts[i].size());
            formats[i] = v.type == Value::Type::Blob ? 1 : 0;
        }
        PGresult* result = PQexecParams(db_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                        values.data(), lengths.data(), formats.data(), 0);
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{result};
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            *error = PQerrorMessage(db_);
            while (!error->empty() && error->back() == '\n') error->pop_back();
            return false;
        }
        if (rows == nullptr || status != PGRES_TUPLES_OK) return true;
        for (int r = 0; r < PQntuples(result); ++r) {
            Row row;
            for (int c = 0; c < PQnfields(result); ++c) {
                Value v;
                if (PQgetisnull(result, r, c)) {
                } else if (PQftype(result, c) == kByteaType) {
                    std::size_t size = 0;
                    unsigned char* bytes = PQunescapeBytea(
                        reinterpret_cast<const unsigned char*>(PQgetvalue(result, r, c)), &size);
                    if (bytes == nullptr) {
                        *error = "PostgreSQL: a stored recording could not be read";
                        return false;
                    }
                    v.type = Value::Type::Blob;
                    v.bytes.assign(reinterpret_cast<const char*>(bytes), size);
                    PQfreemem(bytes);
                } else {
                    v.type = Value::Type::Text;
                    v.bytes.assign(PQgetvalue(result, r, c),
                                   static_cast<std::size_t>(PQgetlength(result, r, c)));
                }
                row.push_back(std::move(v));
            }
            rows->push_back(std::move(row));
        }
        return true;
    }
    const char* beginWrite() const override { return "BEGIN"; }

private:
    PGconn* db_;
};

bool noCheck(Connection&, std::string*) {
    return true;
}

}  // namespace

std::unique_ptr<Store> openPostgres(const std::string& url, std::string* error) {
    std::vector<std::unique_ptr<Connection>> connections;
    for (int i = 0; i < kConnections; ++i) {
        PGconn* db = PQconnectdb(url.c_str());
        if (PQstatus(db) != CONNECTION_OK) {
            *error = std::string("PostgreSQL: ") + PQerrorMessage(db);
            while (!error->empty() && error->back() == '\n') error->pop_back();
            PQfinish(db);
            return nullptr;
        }
        connections.push_back(std::make_unique<PostgresConnection>(db));
    }
    auto store = std::make_unique<SqlStore>(std::move(connections), Dialect{"BYTEA", "BIGSERIAL PRIMARY KEY"},
                                            noCheck);
    // Servers starting together make the schema one at a time.
    if (!store->prepare({"SELECT pg_advisory_xact_lock(7475828)", "SET LOCAL client_min_messages = warning"},
                        error))
        return nullptr;
    return store;
}

}  // namespace hallserver
