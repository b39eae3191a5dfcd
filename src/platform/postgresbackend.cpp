// PostgreSQL under DbConnection: a session that does not wait for the disk, and the statements of
// a run in libpq's pipeline mode.
#include "platform/dbbackend.h"
#include "platform/dbfailure.h"
#include "platform/driverhandle.h"
#include "platform/stopsignal.h"
#include "platform/storedtext.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlQuery>

#include <cerrno>
#include <memory>
#include <poll.h>

namespace zks {
namespace {

// How long a stopped pipeline waits on one statement before it asks the server to cancel again.
constexpr int CancelAgainMs = 40;

/// A PostgreSQL value of the text format as the Qt driver would type it; a text character for character.
QVariant pgValue(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char* text = PQgetvalue(result, row, column);
    switch (PQftype(result, column)) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return QVariant(QByteArray(text).toLongLong());
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return QVariant(QByteArray(text).toDouble());
    default:
        return storedTextValue(QByteArrayView(text, PQgetlength(result, row, column)));
    }
}

void setPgFailure(StatementOutcome& out, const PGresult* result, PGconn* pg)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(pg)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("the statement failed");
    out.errorNumber = dbfailure::errorNumber(QString::fromLatin1(state ? state : ""), text);
    out.errorDescription = text;
}

/// Waits until libpq has a result ready, calling the ticker meanwhile; false when the connection broke.
bool waitForPgResult(PGconn* pg, WaitingTicker& ticker)
{
    while (PQisBusy(pg)) {
        pollfd fd{PQsocket(pg), POLLIN, 0};
        if (poll(&fd, 1, WaitingTicker::IntervalMs) < 0 && errno != EINTR)
            return false;
        if (PQconsumeInput(pg) == 0)
            return false;
        ticker.tick();
    }
    return true;
}

/// Reads the results of one pipelined statement up to and including its sync point; false when
/// the connection broke (out then holds that failure).
bool readPipelined(PGconn* pg, StatementOutcome& out, WaitingTicker& ticker)
{
    for (;;) {
        if (!waitForPgResult(pg, ticker)) {
            setPgFailure(out, nullptr, pg);
            return false;
        }
        PGresult* result = PQgetResult(pg);
        if (!result) {
            // The end of the statement's results; its sync point comes next. A connection that broke
            // meanwhile has nothing more to give.
            if (PQstatus(pg) != CONNECTION_OK) {
                if (!out.failed())
                    setPgFailure(out, nullptr, pg);
                return false;
            }
            continue;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            return true;
        }
        // The rows may come one result each (the Qt driver reads in single-row mode), ended by an empty result.
        if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
            const int rows = PQntuples(result);
            const int columns = PQnfields(result);
            out.rows.reserve(rows);
            for (int r = 0; r < rows; ++r) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row << pgValue(result, r, c);
                out.rows << row;
            }
        } else if (status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY && !out.failed()) {
            setPgFailure(out, result, pg);
        }
        PQclear(result);
    }
}

class PostgresBackend final : public DbBackend
{
public:
    QSqlDatabase addDatabase(const QString& name, const DbSettings& settings) const override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(settings.database);
        db.setHostName(settings.host);
        // The ports of several hosts travel as one list among the options.
        db.setPort(settings.ports.isEmpty() ? settings.port : -1);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(postgresConnectOptions(settings));
        return db;
    }

    Result<void> prepareSession(QSqlDatabase& db, const DbSettings&) override
    {
        // A commit does not wait for its log to reach the disk; a server crash loses at most the
        // last moment's commits and never leaves the data inconsistent. Each result row is its own
        // commit, so a run writes many times faster.
        QSqlQuery setting(db);
        setting.exec(QStringLiteral("SET synchronous_commit TO OFF"));
        return {};
    }

    QString writesRefused(const QString& name, const DbSettings& settings) const override
    {
        // libpq says per server why it was passed over, in words that change between versions and languages:
        // a session of the same servers that may read tells instead.
        if (settings.targetSession != TargetSession::ReadWrite && settings.targetSession != TargetSession::Primary)
            return {};
        DbSettings anyServer = settings;
        anyServer.targetSession = TargetSession::Any;
        bool readOnly = false;
        {
            QSqlDatabase db = addDatabase(name, anyServer);
            // Servers that did not answer at all cost their wait once more: the shortest libpq keeps.
            db.setConnectOptions(postgresConnectOptions(anyServer, 2));
            if (db.open()) {
                QSqlQuery show(db);
                readOnly = show.exec(QStringLiteral("show transaction_read_only")) && show.next() &&
                           show.value(0).toString().trimmed() == QLatin1String("on");
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return readOnly ? QStringLiteral("the database is read-only (none of the servers %1 takes writes)")
                              .arg(serversText(settings))
                        : QString();
    }

    std::function<void()> interrupter(const QSqlDatabase& db) const override
    {
        PGconn* pg = driverhandle::postgres(db);
        if (!pg || PQstatus(pg) != CONNECTION_OK)
            return {};
        // Made on the connection's own thread; the request itself may be sent from any thread.
        const std::shared_ptr<PGcancel> cancel(PQgetCancel(pg), &PQfreeCancel);
        if (!cancel)
            return {};
        return [cancel] {
            char error[256];
            PQcancel(cancel.get(), error, sizeof error);
        };
    }

    EachRun runEach(const QSqlDatabase& db, const QStringList& statements, const StatementDone& done,
                    const std::function<void()>& waiting, bool stopAtFailure, StopSignal* stop) override
    {
        PGconn* pg = driverhandle::postgres(db);
        if (!pg || PQstatus(pg) != CONNECTION_OK || PQtransactionStatus(pg) != PQTRANS_IDLE ||
            PQpipelineStatus(pg) != PQ_PIPELINE_OFF || PQenterPipelineMode(pg) != 1)
            return EachRun::NotRun;

        // A window of statements in flight keeps both sides' buffers far from full, so that a
        // blocking send never waits for a server that waits for us to read.
        constexpr qsizetype Window = 128;
        // A cancel request ends only the statement the server runs at that moment; the ones already
        // on their way after it are cancelled in turn while their results are read off, so that the
        // connection comes back idle and usable.
        PGcancel* const cancel = stop ? PQgetCancel(pg) : nullptr;
        const auto freeCancel = qScopeGuard([cancel] { PQfreeCancel(cancel); });
        const auto sendCancel = [cancel] {
            char error[256];
            if (cancel)
                PQcancel(cancel, error, sizeof error);
        };
        const StopSignal::Armed armed(stop, sendCancel);
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        const std::function<void()> whileBusy = [&] {
            if (waiting)
                waiting();
            if (stopped(stop) && sinceCancel.elapsed() >= CancelAgainMs) {
                sendCancel();
                sinceCancel.restart();
            }
        };
        WaitingTicker ticker(whileBusy);
        QList<QByteArray> texts;
        texts.reserve(statements.size());
        for (const QString& sql : statements)
            texts << sql.toUtf8();
        qsizetype sent = 0;
        bool broken = false;
        bool sendNoMore = false;
        StatementOutcome brokenOutcome;
        for (qsizetype received = 0; received < texts.size(); ++received) {
            sendNoMore = sendNoMore || stopped(stop);
            if (sendNoMore && received >= sent)
                break;
            while (!broken && !sendNoMore && sent < texts.size() && sent - received < Window) {
                // Each statement is followed by a sync point: it runs and commits on its own, and a
                // failure ends only that statement.
                if (PQsendQueryParams(pg, texts.at(sent).constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1 ||
                    PQpipelineSync(pg) != 1) {
                    broken = true;
                    setPgFailure(brokenOutcome, nullptr, pg);
                    break;
                }
                ++sent;
            }
            StatementOutcome out;
            if (received >= sent) {
                out = brokenOutcome;
            } else if (!readPipelined(pg, out, ticker)) {
                broken = true;
                brokenOutcome = out;
                brokenOutcome.rows.clear();
            }
            if (stopped(stop)) {
                // The statement after it starts now: cancel it at once.
                sendNoMore = true;
                if (received + 1 < sent) {
                    sendCancel();
                    sinceCancel.restart();
                }
                continue; // read off, heard of by nobody
            }
            sendNoMore = sendNoMore || (stopAtFailure && out.failed());
            done(received, out);
        }
        // A connection in a state the Qt driver cannot go on from is opened again for the next statement.
        if (broken || PQexitPipelineMode(pg) != 1 || PQstatus(pg) != CONNECTION_OK)
            return EachRun::ConnectionLost;
        return EachRun::Ran;
    }

    static bool stopped(const StopSignal* stop) { return stop && stop->requested(); }

    QList<QStringList> indexColumns(const QSqlDatabase& db, const QString& table) const override
    {
        // The table's name travels as a parameter of an unnamed statement: a named one, as the Qt driver
        // prepares, would not outlive its transaction behind a pooler that hands out server connections per
        // transaction.
        PGconn* pg = driverhandle::postgres(db);
        if (!pg || PQstatus(pg) != CONNECTION_OK || PQtransactionStatus(pg) != PQTRANS_IDLE)
            return {};
        const QByteArray name = table.toUtf8();
        const char* const values[] = {name.constData()};
        const std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexecParams(pg,
                         "select i.relname, a.attname from pg_index x join pg_class t on t.oid = x.indrelid "
                         "join pg_class i on i.oid = x.indexrelid cross join lateral unnest(x.indkey) with "
                         "ordinality k(attnum, n) join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
                         "where t.relname = $1 and pg_table_is_visible(t.oid) order by i.relname, k.n",
                         1, nullptr, values, nullptr, nullptr, 0),
            &PQclear);
        if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            return {};
        QList<QStringList> indexes;
        QString current;
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            const QString index = QString::fromUtf8(PQgetvalue(result.get(), r, 0));
            if (indexes.isEmpty() || index != current)
                indexes.append(QStringList());
            current = index;
            indexes.last() << QString::fromUtf8(PQgetvalue(result.get(), r, 1));
        }
        return indexes;
    }

    int columnType(const QSqlQuery&, const QSqlField& field, int) const override
    {
        return AdoType::fromPostgresOid(field.typeID());
    }
};

} // namespace

std::unique_ptr<DbBackend> makePostgresBackend()
{
    return std::make_unique<PostgresBackend>();
}

} // namespace zks
