#pragma once

#include "platform/database.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace zks::bench {

/// A suite root of the benchmark's own, made like `zks_mkroot --root DIR --rows N` and reused by
/// later runs while its sample_info still holds N rows. The benchmark drops and creates indexes in
/// it, so it is never a root anyone else uses.
struct BenchRoot
{
    QString path;
    DbDriver driver = DbDriver::Sqlite;
    qint64 rows = 0;
    QString sqliteFile; ///< SQLite: the database file
    QString pgConnInfo; ///< PostgreSQL: libpq conninfo of the root's database
    QString label() const;
};

/// The SQLite root of that size below work, made when missing. Throws std::runtime_error.
BenchRoot sqliteRoot(const QString& work, qint64 rows);
/// The PostgreSQL root of that size: a database zks_bench_<rows> on the server that serverConnInfo
/// reaches (created when missing) and its suite root below work. Throws std::runtime_error.
BenchRoot postgresRoot(const QString& work, qint64 rows, const QString& serverConnInfo);

/// A connection through the database's own C API (sqlite3 / libpq) with nothing around it: the
/// floor that the program's statements are measured against. Every failure throws std::runtime_error.
class DirectDb
{
public:
    virtual ~DirectDb() = default;
    static std::unique_ptr<DirectDb> open(const BenchRoot& root);

    /// Runs a statement and returns the first column of its first row (0 when no row or NULL).
    virtual qint64 count(const QByteArray& sql) = 0;
    /// Runs a statement and reads every row; returns the number of rows.
    virtual qint64 readAll(const QByteArray& sql) = 0;
    /// Runs a statement whose rows, if any, are dropped.
    virtual void exec(const QByteArray& sql) = 0;
    virtual bool hasIndex(const QString& name) = 0;
    /// Brings the planner's statistics up to date after an index was created.
    virtual void analyze(const QString& index) = 0;
};

} // namespace zks::bench
