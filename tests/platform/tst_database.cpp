/*
 * Runs the database layer against real engines: a demo SQLite file each time, PostgreSQL and an
 * ODBC data source where the test run asks for them. initTestCase fills each database with the
 * same demo data and keeps one open connection per driver under the driver's name; the _data
 * functions make rows from those names, and the tests look the connection up again. The
 * connections and their tables are shared by all tests, so a test that writes rows deletes them
 * again, and one that provokes a failure or a stop also checks that the connection still works.
 */
#include "backends.h"
#include "demoroot.h"
#include "platform/database.h"
#include "platform/driverhandle.h"
#include "platform/stopsignal.h"
#include "platform/zkserror.h"
#include "resultcheck.h"
#include "testroot.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>
#include <thread>

using namespace zks;

namespace {

// The number of demo samples in each database. The tests expect num_id to run from 1 to this
// number, and the failing read further down needs at least the rows 1 to 6.
constexpr qint64 Rows = 300;

// Picks the single settings out of a connection text. A password is not carried over, so the
// server has to admit this user without one from here, and a port that is no number becomes 0.
DbSettings pgSettings(const QString& connInfo)
{
    DbSettings s;
    s.driver = DbDriver::PostgreSql;
    s.database = demo::connInfoValue(connInfo, QStringLiteral("dbname"));
    s.host = demo::connInfoValue(connInfo, QStringLiteral("host"));
    s.port = demo::connInfoValue(connInfo, QStringLiteral("port")).toInt();
    s.user = demo::connInfoValue(connInfo, QStringLiteral("user"));
    return s;
}

// Columns of every type the program can meet that the demo schema leaves out, per dialect.
QString typeProbeTable(DbDriver driver)
{
    // SQLite keeps a declared type name as written, so names such as TINYINT and NTEXT can be
    // probed there. Any other driver gets the PostgreSQL table, whose two timestamp types differ
    // in the time zone.
    if (driver == DbDriver::Sqlite)
        return QStringLiteral("CREATE TABLE type_probe (c_smallint SMALLINT, c_tinyint TINYINT, c_bigint BIGINT, "
                              "c_real REAL, c_numeric NUMERIC(10,2), c_bool BIT, c_date DATE, c_char CHAR(4), "
                              "c_nchar NCHAR(4), c_ntext NTEXT, c_text TEXT, c_timestamp TIMESTAMP)");
    return QStringLiteral("CREATE TABLE type_probe (c_smallint SMALLINT, c_bigint BIGINT, c_real REAL, "
                          "c_numeric NUMERIC(10,2), c_bool BOOLEAN, c_date DATE, c_char CHAR(4), c_text TEXT, "
                          "c_timestamp TIMESTAMP, c_timestamptz TIMESTAMPTZ)");
}

// The names of the drivers this run covers. They have to equal the names initTestCase files the
// connections under, since the tests dereference what connection() finds for them.
QStringList driverRows()
{
    QStringList rows;
    for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc})
        if (test::driverWanted(driver))
            rows << driverName(driver);
    return rows;
}

} // namespace

// Qt Test calls initTestCase first, then each private slot once per row of its _data function, and
// cleanupTestCase last. Helpers stay outside the slots section, or they would be run as tests
// themselves.
class TestDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<test::PgDatabase> m_pg;
    // Owns the connections. The tests borrow plain pointers from connection(), which stay valid
    // until cleanupTestCase clears the map.
    std::map<QString, std::unique_ptr<DbConnection>> m_connections;

    // Gives null for a driver that was not opened. Rows made from driverRows() never meet that
    // case; a test that names PostgreSQL outright has to check for it.
    DbConnection* connection(const QString& driver)
    {
        const auto it = m_connections.find(driver);
        return it == m_connections.end() ? nullptr : it->second.get();
    }

    // Name and dialect are separate because the ODBC connection is looked up as "odbc" while the
    // server behind it speaks PostgreSQL. A connection is filed only after it has opened and its
    // type_probe table is newly made.
    bool add(const QString& name, const DbSettings& settings, DbDriver dialect)
    {
        auto conn = std::make_unique<DbConnection>();
        // The reason is logged here because the caller learns only true or false.
        if (const Result<void> opened = conn->open(settings); !opened) {
            qWarning("%s: %s", qPrintable(name), qPrintable(opened.failure().text()));
            return false;
        }
        // A database that outlives the test run may still hold the table of an earlier one, and
        // its columns may have changed since.
        conn->execute(QStringLiteral("DROP TABLE IF EXISTS type_probe"));
        conn->execute(typeProbeTable(dialect));
        m_connections[name] = std::move(conn);
        return true;
    }

    // Adds one _data() row per available driver, named "<driver>" or "<driver>/<suffix>".
    static void addDriverColumn() { QTest::addColumn<QString>("driver"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("demo.db"));
        // All databases are filled with the same arguments, so that one expected value in a test
        // holds for every driver.
        QVERIFY_OK(demo::createSqliteDatabase(file, Rows, 11004, false));
        // The driver is left unset, so this relies on SQLite being the default of DbSettings.
        DbSettings sqlite;
        sqlite.database = file;
        QVERIFY(add(QStringLiteral("sqlite"), sqlite, DbDriver::Sqlite));

        if (test::driverWanted(DbDriver::PostgreSql)) {
            m_pg = std::make_unique<test::PgDatabase>();
            QVERIFY(m_pg->isValid());
            QVERIFY_OK(demo::createPostgresDatabase(m_pg->connInfo(), Rows, 11004, false));
            QVERIFY(add(QStringLiteral("postgresql"), pgSettings(m_pg->connInfo()), DbDriver::PostgreSql));
        }
        if (test::driverWanted(DbDriver::Odbc)) {
            // The demo data goes in over a direct PostgreSQL connection and is then read through
            // the data source. Both variables must therefore lead to the same database, or the
            // ODBC rows find no demo tables.
            const QString behind = qEnvironmentVariable("ZKS_TEST_ODBC_PG");
            QVERIFY_OK(demo::createPostgresDatabase(behind, Rows, 11004, false));
            DbSettings odbc;
            odbc.driver = DbDriver::Odbc;
            odbc.dsn = qEnvironmentVariable("ZKS_TEST_ODBC");
            QVERIFY(add(QStringLiteral("odbc"), odbc, DbDriver::PostgreSql));
        }
    }

    void cleanupTestCase()
    {
        // Connections close before the PostgreSQL database object goes, as a server refuses to
        // drop a database that still has sessions.
        m_connections.clear();
        m_pg.reset();
    }

    // Every column kind of the demo schema carries the ADO code of its declared type, read from the
    // engine itself (SQLite's declared type, PostgreSQL's type OID, the ODBC data source's type name),
    // alike on every driver: through ODBC a varchar stays apart from text although the driver reports
    // both as wide character types.
    void demoColumnTypes_data()
    {
        addDriverColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("code");
        struct Case
        {
            const char* table;
            const char* column;
            int code;
        };
        // Twelve columns, each crossed with every driver, so three drivers give 36 rows named like
        // "sqlite/sample_info.num_id". chr_barcode is the one VarChar among the text columns and
        // shows that it is told apart from the wide ones.
        const QList<Case> cases = {
            {"sample_info", "num_id", AdoType::Integer},
            {"sample_info", "num_state", AdoType::Integer},
            {"sample_info", "num_sampletype", AdoType::Integer},
            {"sample_info", "chr_hospital", AdoType::VarWChar},
            {"sample_info", "chr_sex", AdoType::VarWChar},
            {"sample_info", "chr_barcode", AdoType::VarChar},
            {"sample_info", "dat_registerdate", AdoType::DbTimeStamp},
            {"sample_info", "num_temperature", AdoType::Double},
            {"sample_type", "chr_typename", AdoType::VarWChar},
            {"user_define", "chr_value", AdoType::VarWChar},
            {"temp_11004", "num_rate", AdoType::Double},
            {"temp_11004", "num_storagenum", AdoType::Integer},
        };
        for (const QString& driver : driverRows())
            for (const Case& c : cases)
                QTest::addRow("%s/%s.%s", qPrintable(driver), c.table, c.column)
                    << driver << QString::fromLatin1(c.table) << QString::fromLatin1(c.column) << c.code;
    }

    void demoColumnTypes()
    {
        QFETCH(QString, driver);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, code);
        Recordset rs;
        // The whole table is opened, not just the column asked for, so that the loop also catches
        // any other column whose type comes out as Empty.
        rs.open(QStringLiteral("select * from ") + table, *connection(driver));
        int found = -1;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            QVERIFY2(rs.fieldType(i) != AdoType::Empty, qPrintable(rs.fieldName(i)));
            if (rs.fieldName(i) == column)
                found = i;
        }
        // A misspelt or missing column fails here, before fieldType() could be asked for index -1.
        QVERIFY(found >= 0);
        QCOMPARE(rs.fieldType(found), code);
    }

    void otherColumnTypes_data()
    {
        addDriverColumn();
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("code");
        const bool pg = test::driverWanted(DbDriver::PostgreSql);
        const bool odbc = test::driverWanted(DbDriver::Odbc);
        const auto row = [](const char* driver, const char* column, int code) {
            // A name built here, not by addRow's format: GCC's optimiser misreads the loop below as
            // passing it a null string.
            QTest::newRow((QByteArray(driver) + '/' + column).constData())
                << QString::fromLatin1(driver) << QString::fromLatin1(column) << code;
        };
        // Declared CHAR gives VarChar, while NCHAR, NTEXT and TEXT all give VarWChar. The SQLite
        // rows are added unconditionally, matching the connection that initTestCase always opens.
        row("sqlite", "c_smallint", AdoType::SmallInt);
        row("sqlite", "c_tinyint", AdoType::TinyInt);
        row("sqlite", "c_bigint", AdoType::BigInt);
        row("sqlite", "c_real", AdoType::Single);
        row("sqlite", "c_numeric", AdoType::Numeric);
        row("sqlite", "c_bool", AdoType::Boolean);
        row("sqlite", "c_date", AdoType::Date);
        row("sqlite", "c_char", AdoType::VarChar);
        row("sqlite", "c_nchar", AdoType::VarWChar);
        row("sqlite", "c_ntext", AdoType::VarWChar);
        row("sqlite", "c_text", AdoType::VarWChar);
        row("sqlite", "c_timestamp", AdoType::DbTimeStamp);
        // Both names share one list of expectations, since the same kind of server stands behind
        // them. A driver left out of the run is skipped because it has no connection to look up.
        for (const char* driver : {"postgresql", "odbc"}) {
            if ((QLatin1String(driver) == QLatin1String("postgresql") && !pg) ||
                (QLatin1String(driver) == QLatin1String("odbc") && !odbc))
                continue;
            row(driver, "c_smallint", AdoType::SmallInt);
            row(driver, "c_bigint", AdoType::BigInt);
            row(driver, "c_real", AdoType::Single);
            row(driver, "c_numeric", AdoType::Numeric);
            row(driver, "c_bool", AdoType::Boolean);
            row(driver, "c_date", AdoType::Date);
            row(driver, "c_char", AdoType::VarChar);
            row(driver, "c_text", AdoType::VarWChar);
            row(driver, "c_timestamp", AdoType::DbTimeStamp);
            row(driver, "c_timestamptz", AdoType::DbTimeStamp);
        }
    }

    void otherColumnTypes()
    {
        QFETCH(QString, driver);
        QFETCH(QString, column);
        QFETCH(int, code);
        Recordset rs;
        // One column per query, so the expected type can be read at index 0 whatever the order of
        // columns in the probe table.
        rs.open(QStringLiteral("select %1 from type_probe").arg(column), *connection(driver));
        QCOMPARE(rs.fieldCount(), 1);
        QCOMPARE(rs.fieldName(0), column);
        QCOMPARE(rs.fieldType(0), code);
    }

    // TOP n moves to the end as LIMIT n. In the semicolon case "top 3" becomes "limit 3" in front
    // of the closing semicolon, while the semicolon inside 'x;y' is left alone. "top_table" and
    // "topping" only begin with the word and must pass unchanged.
    void adaptsTopOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("top 1") << u"select top 1 * from sample_info"_qs << u"select * from sample_info limit 1"_qs;
        QTest::newRow("any case, line breaks") << u"  SELECT TOP 25\n chr_code FROM t ORDER BY num_id"_qs
                                               << u"select chr_code FROM t ORDER BY num_id limit 25"_qs;
        QTest::newRow("closing semicolon")
            << u"select top 3 * from t where a = 'x;y' ;"_qs << u"select * from t where a = 'x;y' limit 3 ;"_qs;
        QTest::newRow("no top") << u"select * from top_table"_qs << u"select * from top_table"_qs;
        QTest::newRow("column named top...") << u"select topping from t"_qs << u"select topping from t"_qs;
        QTest::newRow("not a select") << u"delete from t where top = 1"_qs << u"delete from t where top = 1"_qs;
    }

    void adaptsTopOnly()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // Only the text is compared and nothing runs, so the tables named in the rows need not
        // exist. topQueriesRun covers the running.
        QCOMPARE(connection(QStringLiteral("sqlite"))->adaptSql(sql), expected);
    }

    void topQueriesRun_data()
    {
        addDriverColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<int>>("ids");
        for (const QString& d : driverRows()) {
            // In descending order the first row is the last sample, so the expected id equals
            // Rows, 300.
            QTest::addRow("%s/top 1 descending", qPrintable(d))
                << d << u"select top 1 * from sample_info order by num_id desc"_qs << QList<int>{int(Rows)};
            QTest::addRow("%s/top 3 with semicolon", qPrintable(d))
                << d << u"SELECT TOP 3\nnum_id FROM sample_info ORDER BY num_id;"_qs << QList<int>{1, 2, 3};
        }
    }

    void topQueriesRun()
    {
        QFETCH(QString, driver);
        QFETCH(QString, sql);
        QFETCH(QList<int>, ids);
        Recordset rs;
        rs.open(sql, *connection(driver));
        QList<int> read;
        for (; !rs.eof(); rs.moveNext())
            read << rs.field(QStringLiteral("num_id")).toInt();
        QCOMPARE(read, ids);
    }

    void emptyResultEndsAtOnce_data() { driverData(); }
    void emptyResultEndsAtOnce()
    {
        QFETCH(QString, driver);
        Recordset rs;
        rs.open(QStringLiteral("select * from sample_info where num_id < 0"), *connection(driver));
        QVERIFY(rs.isOpen());
        // No move is needed first: an empty result stands at its end as soon as it is open, which
        // lets the usual loop over eof() run zero times.
        QVERIFY(rs.eof());
        // The columns are known even without rows. Indexes start at 0, so with 34 columns the last
        // is 33 and fieldName(34) below is the first one out of range.
        QCOMPARE(rs.fieldCount(), 34);
        QCOMPARE(rs.fieldName(2), u"num_state"_qs);
        QVERIFY_THROWS_EXCEPTION(ZksError, rs.moveNext());
        QVERIFY_THROWS_EXCEPTION(ZksError, rs.field(QStringLiteral("num_id")));
        QVERIFY_THROWS_EXCEPTION(ZksError, rs.fieldName(34));
        rs.close();
        // After close() even the question for the end is an error, so a loop over a closed
        // recordset cannot pass for an empty result.
        QVERIFY_THROWS_EXCEPTION(ZksError, rs.eof());
    }

    // A row that cannot be read is a failure, never the end of the rows: the rows before it are
    // read, and then the move (or, where the engine reads the whole result at once, the open) throws.
    void failedReadIsNoEnd_data() { driverData(); }
    void failedReadIsNoEnd()
    {
        QFETCH(QString, driver);
        // Each expression fails for num_id 4 alone. In SQLite it comes to -9223372036854775808,
        // whose absolute value does not fit in 64 bits, so abs() raises an overflow error; in the
        // other form the divisor becomes 0.
        const QString failing = driver == QLatin1String("sqlite")
                                    ? QStringLiteral("abs(num_id - 4 - 9223372036854775807 - 1)")
                                    : QStringLiteral("1 / (num_id - 4)");
        // The CASE confines the failing expression to row 4, and the order puts three good rows
        // before it and two after it.
        const QString sql = QStringLiteral("select num_id, case when num_id = 4 then %1 else 0 end as x from "
                                           "sample_info where num_id <= 6 order by num_id")
                                .arg(failing);
        int rows = 0;
        bool failed = false;
        Recordset rs;
        try {
            for (rs.open(sql, *connection(driver)); !rs.eof(); rs.moveNext())
                ++rows;
        } catch (const ZksError&) {
            failed = true;
        }
        QVERIFY2(failed, qPrintable(QStringLiteral("%1 rows read, then the end").arg(rows)));
        // Row 4 must never be counted. An engine that fetches the whole result on opening throws
        // with 0 rows read, while SQLite steps row by row and hands out exactly the three before
        // the failure.
        QVERIFY(rows < 4);
        if (driver == QLatin1String("sqlite"))
            QCOMPARE(rows, 3);
        rs.close();
    }

    // Field values by name, with NULL told apart from the empty text, Chinese text and apostrophes intact.
    void fieldsByName_data() { driverData(); }
    void fieldsByName()
    {
        QFETCH(QString, driver);
        DbConnection& conn = *connection(driver);
        Recordset rs;
        rs.open(QStringLiteral("select top 1 num_id, chr_sex from sample_info where chr_sex is null"), conn);
        QVERIFY(!rs.eof());
        QVERIFY(rs.field(QStringLiteral("chr_sex")).isNull());
        // The column was selected as num_id, so this shows that field names are found without
        // regard to case.
        QVERIFY(!rs.field(QStringLiteral("NUM_ID")).isNull());
        QVERIFY_THROWS_EXCEPTION(ZksError, rs.field(QStringLiteral("no_such_column")));
        rs.close();

        rs.open(QStringLiteral("select top 1 chr_sex from sample_info where chr_sex = ''"), conn);
        QVERIFY(!rs.eof());
        // An empty text must not arrive as NULL, though both turn into an empty QString; only
        // isNull() tells them apart.
        QVERIFY(!rs.field(QStringLiteral("chr_sex")).isNull());
        QCOMPARE(rs.field(QStringLiteral("chr_sex")).toString(), QString());
        rs.close();

        rs.open(QStringLiteral("select num_typeid, chr_typename from sample_type where chr_typename = '血清'"), conn);
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("num_typeid")).toInt(), 1);
        QCOMPARE(rs.field(QStringLiteral("chr_typename")).toString(), u"血清"_qs);
        rs.moveNext();
        QVERIFY(rs.eof());
        rs.close();

        // The doubled apostrophe in the SQL literal stands for one in the stored name. count(*)
        // always gives one row, so the field can be read without asking for the end.
        rs.open(QStringLiteral("select count(*) as num_num from sample_info where chr_hospital = 'St. Mary''s 医院'"),
                conn);
        QVERIFY(rs.field(QStringLiteral("num_num")).toInt() > 0);
    }

    // Statements run as given; returned rows are discarded; a failure arrives as ZksError.
    void executesStatements_data() { driverData(); }
    void executesStatements()
    {
        QFETCH(QString, driver);
        DbConnection& conn = *connection(driver);
        const QString host = QStringLiteral("工作站'A");
        // Empties the whole table, demo rows included, so that the queries below can do without a
        // condition and the final count must be 0.
        conn.execute(QStringLiteral("delete from temp_11004"));
        conn.execute(
            QStringLiteral("insert into temp_11004 (chr_hostname, num_groupid, num_sid, chr_group, chr_name, "
                           "num_storagenum, num_rate) values ('工作站''A', 1, 1, '血清', '冻存管 2ml', 7, 0.5)"));
        conn.execute(QStringLiteral("select * from temp_11004"), -1);
        Recordset rs;
        rs.open(QStringLiteral("select chr_hostname, num_storagenum, num_rate from temp_11004"), conn);
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("chr_hostname")).toString(), host);
        QCOMPARE(rs.field(QStringLiteral("num_storagenum")).toInt(), 7);
        // 0.5 has an exact binary form, so it can be compared without a tolerance on every engine.
        QCOMPARE(rs.field(QStringLiteral("num_rate")).toDouble(), 0.5);
        rs.close();
        conn.execute(QStringLiteral("delete from temp_11004 where chr_hostname = '工作站''A'"));
        rs.open(QStringLiteral("select count(*) as num_num from temp_11004"), conn);
        QCOMPARE(rs.field(QStringLiteral("num_num")).toInt(), 0);
        rs.close();

        try {
            conn.execute(QStringLiteral("delete from no_such_table"));
            QFAIL("a statement on a missing table ran");
        } catch (const ZksError& e) {
            // The engines word this failure differently and use codes of their own; the connection
            // has to turn each into the same error number.
            QCOMPARE(e.number(), ErrorNumber::TableNotFound);
            QVERIFY(e.description().contains(QStringLiteral("no_such_table")));
        }
        // The connection is still usable after a failure.
        rs.open(QStringLiteral("select count(*) as num_num from sample_type"), conn);
        QCOMPARE(rs.field(QStringLiteral("num_num")).toInt(), 8);
    }

    // A list of statements: each outcome of its own and in order, each insert committed by itself
    // (a failure after it takes nothing back), and the connection as usable afterwards as before.
    void runsEachStatementOnItsOwn_data() { driverData(); }
    // The list is laid out by index: 0 counts, 1 inserts, 2 fails on a missing table, 3 inserts, 4
    // reads both inserts back, and 5 to 304 each return their own number.
    void runsEachStatementOnItsOwn()
    {
        QFETCH(QString, driver);
        DbConnection& conn = *connection(driver);
        conn.execute(QStringLiteral("delete from temp_11004 where chr_hostname = 'each'"));
        const QString insert = QStringLiteral("insert into temp_11004 (chr_hostname, num_sid, chr_name) values "
                                              "('each', %1, 'it''s 医院')");
        // More statements than the pipeline keeps in flight at once.
        QStringList statements = {QStringLiteral("select count(*) as num_num from sample_type"), insert.arg(1),
                                  QStringLiteral("select nonsense from no_such_table"), insert.arg(2),
                                  QStringLiteral("select num_sid, chr_name from temp_11004 where chr_hostname = "
                                                 "'each' order by num_sid")};
        for (int i = 0; i < 300; ++i)
            statements << QStringLiteral("select %1 as num_num").arg(i);
        QList<qsizetype> order;
        QList<StatementOutcome> outcomes;
        // The callback only records; the checks wait until runEach has returned, so that a missing
        // or swapped outcome shows up as well as a wrong one.
        conn.runEach(statements, [&](qsizetype i, StatementOutcome& outcome) {
            order << i;
            outcomes << outcome;
        });
        // The count comes first because the checks below use fixed indexes into the outcomes.
        QCOMPARE(order.size(), statements.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            QCOMPARE(order.at(i), i);
        QVERIFY2(!outcomes.at(0).failed(), qPrintable(outcomes.at(0).errorDescription));
        QCOMPARE(outcomes.at(0).rows, (QList<QVariantList>{{8}}));
        QVERIFY(!outcomes.at(1).failed() && outcomes.at(1).rows.isEmpty());
        QVERIFY(outcomes.at(2).failed());
        QCOMPARE(outcomes.at(2).errorNumber, ErrorNumber::TableNotFound);
        QVERIFY2(outcomes.at(2).errorDescription.contains(QLatin1String("no_such_table")),
                 qPrintable(outcomes.at(2).errorDescription));
        QVERIFY(!outcomes.at(3).failed());
        // Both rows are there: the failure at index 2 neither took back the insert before it nor
        // kept the one after it from running.
        QCOMPARE(outcomes.at(4).rows,
                 (QList<QVariantList>{{1, QStringLiteral("it's 医院")}, {2, QStringLiteral("it's 医院")}}));
        // Statement 5 + i selects the number i, so an outcome delivered under a neighbour's index
        // shows as a wrong value.
        for (int i = 0; i < 300; ++i)
            QCOMPARE(outcomes.at(5 + i).rows.value(0).value(0).toInt(), i);

        // Outside any transaction: a second connection sees both rows at once.
        DbConnection other;
        // A second session sees only what has been committed, so the count of 2 proves that no
        // transaction was left open on the first.
        QVERIFY(other.open(conn.settings()));
        Recordset rs;
        rs.open(QStringLiteral("select count(*) as num_num from temp_11004 where chr_hostname = 'each'"), other);
        QCOMPARE(rs.field(QStringLiteral("num_num")).toInt(), 2);
        rs.close();
        rs.open(QStringLiteral("select count(*) as num_num from sample_type"), conn);
        QCOMPARE(rs.field(QStringLiteral("num_num")).toInt(), 8);
        rs.close();
        conn.execute(QStringLiteral("delete from temp_11004 where chr_hostname = 'each'"));
    }

    // A statement that takes its time lets the caller look after its window meanwhile, and the
    // connection takes no statement of the caller's in that time.
    void slowStatementLetsTheCallerWait_data()
    {
        addDriverColumn();
        for (const QString& d : driverRows())
            if (d != QLatin1String("odbc")) // an ODBC statement blocks until it is done
                QTest::newRow(qPrintable(d)) << d;
    }
    void slowStatementLetsTheCallerWait()
    {
        QFETCH(QString, driver);
        DbConnection& conn = *connection(driver);
        // SQLite has no sleep function in SQL, so it counts three million generated rows instead;
        // PostgreSQL sleeps for 0.3 seconds.
        const QString slow = driver == QLatin1String("sqlite")
                                 ? QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                                  "where i < 3000000) select count(*) from n")
                                 : QStringLiteral("select count(*) from pg_sleep(0.3)");
        int waited = 0;
        bool refused = false;
        QElapsedTimer timer;
        timer.start();
        conn.runEach(
            {slow}, [](qsizetype, StatementOutcome& outcome) { QVERIFY(!outcome.failed()); },
            [&] {
                ++waited;
                try {
                    // Runs from inside the waiting callback, while the slow statement still holds
                    // the connection. It must throw, as a second statement at that point would mix
                    // into the first.
                    conn.execute(QStringLiteral("select 1"));
                } catch (const ZksError&) {
                    refused = true;
                }
            });
        // On a machine that finishes sooner, the waiting callback may hardly be called, and the
        // checks below would say nothing about waiting.
        QVERIFY2(timer.elapsed() > 100, "the statement was too quick to show anything");
        QVERIFY(waited >= 2);
        QVERIFY(refused);
        // The refusal lasts only as long as the list runs; once runEach has returned, the same
        // statement goes through.
        conn.execute(QStringLiteral("select 1"));
    }

    // An ODBC login whose password holds what ends or opens an attribute of a connection string (";",
    // "}", "{", "=") reaches the server whole, and a wrong one is refused there. scripts/test has the
    // server ask this role for its password.
    void odbcLoginQuoted()
    {
        if (!test::driverWanted(DbDriver::Odbc))
            QSKIP("no ODBC data source");
        // Without quoting, the first semicolon would cut the password short and the "PWD=" further
        // in would read as an attribute of its own. Inside braces a closing brace has to be
        // doubled.
        const QString password = QStringLiteral("p;w}d{x=y;PWD=no}}");
        DbConnection admin;
        const Result<void> adminOpened = admin.open(pgSettings(qEnvironmentVariable("ZKS_TEST_ODBC_PG")));
        // The message argument may be evaluated even when the check holds, so failure() is asked
        // only of a result that has failed.
        QVERIFY2(adminOpened, qPrintable(adminOpened.ok() ? QString() : adminOpened.failure().text()));
        // The role belongs to the server and outlives the test, so it is created only when
        // missing; its password is set anew on every run. The text is put into the SQL literal as
        // it is, which works because it holds no apostrophe.
        admin.execute(QStringLiteral("do $$ begin if not exists (select from pg_roles where rolname = "
                                     "'zks_odbc_login') then create role zks_odbc_login login; end if; end $$"));
        admin.execute(QStringLiteral("alter role zks_odbc_login password '") + password + QLatin1Char('\''));

        DbSettings odbc;
        odbc.driver = DbDriver::Odbc;
        odbc.dsn = qEnvironmentVariable("ZKS_TEST_ODBC");
        odbc.user = QStringLiteral("zks_odbc_login");
        // The wrong password goes first: if the server lets it in, it asks for none, and a success
        // with the right one would prove nothing about the quoting.
        odbc.password = QStringLiteral("wrong");
        DbConnection refused;
        if (refused.open(odbc).ok())
            ZKS_SKIP_OR_FAIL("the data source's server does not ask zks_odbc_login for a password");
        odbc.password = password;
        DbConnection conn;
        const Result<void> opened = conn.open(odbc);
        QVERIFY2(opened, qPrintable(opened.ok() ? QString() : opened.failure().text()));
        Recordset rs;
        // Shows that the session runs as the user from the settings and not as one the data source
        // may have configured.
        rs.open(QStringLiteral("select current_user as who"), conn);
        QCOMPARE(rs.field(QStringLiteral("who")).toString(), odbc.user);
    }

    // What the program reads under Qt SQL (declared types, pipelines, cancelling a statement) needs
    // the engines' own handles: a Qt whose drivers stop handing them out must fail here, not fall
    // back quietly to slower or uncancellable paths.
    void driverHandlesAreThere_data() { driverData(); }
    void driverHandlesAreThere()
    {
        QFETCH(QString, driver);
        DbConnection& conn = *connection(driver);
        // The query object has to stay alive while its statement handle is looked at, as the
        // handle belongs to it.
        QSqlQuery query = conn.runQuery(QStringLiteral("select c_text from type_probe"));
        if (driver == QLatin1String("sqlite")) {
            QVERIFY2(driverhandle::sqlite(conn.database()), "the QSQLITE driver hands out no sqlite3*");
            QVERIFY2(driverhandle::sqliteStatement(query), "the QSQLITE driver hands out no sqlite3_stmt*");
            // Asking for another engine's handle must give null. Callers can then choose their
            // path by which handle is there, and a pointer is never taken for the wrong type.
            QVERIFY(!driverhandle::postgres(conn.database()));
        } else if (driver == QLatin1String("postgresql")) {
            PGconn* pg = driverhandle::postgres(conn.database());
            QVERIFY2(pg, "the QPSQL driver hands out no PGconn*");
            // A non-null pointer alone would not do; libpq itself has to recognise it as an open
            // connection.
            QCOMPARE(PQstatus(pg), CONNECTION_OK);
            QVERIFY(!driverhandle::sqlite(conn.database()));
        } else {
            QVERIFY2(driverhandle::odbc(conn.database()), "the QODBC driver hands out no connection handle");
            QVERIFY2(driverhandle::odbcStatement(query), "the QODBC driver hands out no statement handle");
        }
    }

    // A list that may be stopped takes the engine's own path (through ODBC a thread of its own):
    // its rows carry the same values of the same types as the Qt driver's.
    void stoppableStatementsReadAsTheDriverDoes_data() { driverData(); }
    void stoppableStatementsReadAsTheDriverDoes()
    {
        QFETCH(QString, driver);
        DbConnection& conn = *connection(driver);
        const bool lite = driver == QLatin1String("sqlite");
        conn.execute(QStringLiteral("delete from type_probe"));
        // The values follow the column order of typeProbeTable(), twelve for SQLite and ten for
        // PostgreSQL, so a column added there needs a value here. 9000000000 does not fit in 32
        // bits, and 1.5 and 12.25 are exact in binary.
        conn.execute(lite ? QStringLiteral("insert into type_probe values (-3, 7, 9000000000, 1.5, 12.25, 1, "
                                           "'2024-02-29', 'ab', 'cd', 'ef', '血清', '2024-02-29 13:45:10')")
                          : QStringLiteral("insert into type_probe values (-3, 9000000000, 1.5, 12.25, true, "
                                           "'2024-02-29', 'ab', '血清', '2024-02-29 13:45:10', "
                                           "'2024-02-29 13:45:10+00')"));
        // The columns left out default to NULL, so this row checks NULL in every type of the
        // table.
        conn.execute(QStringLiteral("insert into type_probe (c_smallint) values (NULL)"));
        // The two computed columns have no declared type to go by, so their values must find their
        // type another way. "nulls first" fixes the row order, which the comparison by position
        // relies on.
        const QString sql = QStringLiteral("select *, count(*) over () as n, 'x' || c_text as t from type_probe order "
                                           "by c_smallint nulls first");
        // Both runs differ only in the stop pointer, so any difference in the rows comes from the
        // path that the signal selects. The signal is never requested.
        const auto rowsOf = [&](StopSignal* stop) {
            QList<QVariantList> rows;
            conn.runEach(
                {sql}, [&](qsizetype, StatementOutcome& outcome) { rows = outcome.rows; }, {}, false, stop);
            return rows;
        };
        StopSignal stop;
        const QList<QVariantList> plain = rowsOf(nullptr);
        const QList<QVariantList> stoppable = rowsOf(&stop);
        QCOMPARE(plain.size(), 2);
        QCOMPARE(stoppable.size(), plain.size());
        for (qsizetype r = 0; r < plain.size(); ++r)
            for (qsizetype c = 0; c < plain.at(r).size(); ++c) {
                const QVariant& a = plain.at(r).at(c);
                const QVariant& b = stoppable.at(r).at(c);
                // A NULL may come typed or not; a whole number as int or as qlonglong.
                const bool integral = a.canConvert<qlonglong>() && b.canConvert<qlonglong>() &&
                                      a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString;
                // A count may come as int 2 on one path and qlonglong 2 on the other and still
                // match; the text "2" against the number 2 does not.
                QVERIFY2((a.isNull() && b.isNull()) ||
                             (!a.isNull() && !b.isNull() && a == b && (a.metaType() == b.metaType() || integral)),
                         qPrintable(QStringLiteral("row %1 column %2: %3 against %4")
                                        .arg(r)
                                        .arg(c)
                                        .arg(QDebug::toString(a), QDebug::toString(b))));
            }
        conn.execute(QStringLiteral("delete from type_probe"));
    }

    // A stop ends a statement that would run for minutes, from the caller's own waiting (as the
    // window's Stop button does) or from another thread (as a signal watcher does); nothing after it
    // runs or is reported, and the connection takes the next statements as before.
    void stopEndsALongStatement_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("fromAnotherThread");
        for (const QString& d : driverRows()) {
            QTest::newRow(qPrintable(d + QStringLiteral("/while waiting"))) << d << false;
            QTest::newRow(qPrintable(d + QStringLiteral("/from another thread"))) << d << true;
        }
    }
    void stopEndsALongStatement()
    {
        QFETCH(QString, driver);
        QFETCH(bool, fromAnotherThread);
        DbConnection& conn = *connection(driver);
        // Far longer than the test may take: a count over two billion generated rows, or a sleep
        // of ten minutes.
        const QString endless = driver == QLatin1String("sqlite")
                                    ? QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                                     "where i < 2000000000) select count(*) from n")
                                    : QStringLiteral("select count(*) from pg_sleep(600)");
        StopSignal stop;
        QList<qsizetype> heard;
        QElapsedTimer sinceStart;
        sinceStart.start();
        std::thread requester;
        if (fromAnotherThread)
            requester = std::thread([&stop] {
                // The delay lets "select 1" finish and the long statement get under way, so that
                // the stop meets it running.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                stop.request();
            });
        conn.runEach(
            {QStringLiteral("select 1"), endless, QStringLiteral("select 2")},
            [&](qsizetype i, StatementOutcome&) { heard << i; },
            [&] {
                if (!fromAnotherThread && sinceStart.elapsed() > 300)
                    stop.request();
            },
            false, &stop);
        // The join comes before the checks because a failing check returns at once, and destroying
        // a thread that is still joinable ends the program. The thread also refers to the local
        // stop signal.
        if (requester.joinable())
            requester.join();
        QVERIFY2(sinceStart.elapsed() < 10000, qPrintable(QString::number(sinceStart.elapsed())));
        // Only the first statement is reported. The stopped one gives no outcome, not even a
        // failed one, and the third never starts.
        QCOMPARE(heard, QList<qsizetype>{0});

        // The request stays in the signal until it is reset. Using the same signal again shows
        // that a reset one no longer stops a list.
        stop.reset();
        QList<qint64> values;
        conn.runEach(
            {QStringLiteral("select 7"), QStringLiteral("select 8")},
            [&](qsizetype, StatementOutcome& outcome) {
                QVERIFY2(!outcome.failed(), qPrintable(outcome.errorDescription));
                values << outcome.rows.value(0).value(0).toLongLong();
            },
            {}, false, &stop);
        QCOMPARE(values, (QList<qint64>{7, 8}));
        Recordset rs;
        rs.open(QStringLiteral("select 9 as n"), conn);
        QCOMPARE(rs.field(QStringLiteral("n")).toInt(), 9);
    }

    void sqliteSharesTheFile()
    {
        Recordset rs;
        rs.open(QStringLiteral("PRAGMA journal_mode"), *connection(QStringLiteral("sqlite")));
        QCOMPARE(rs.field(QStringLiteral("journal_mode")).toString(), u"wal"_qs);
        rs.close();
        rs.open(QStringLiteral("PRAGMA busy_timeout"), *connection(QStringLiteral("sqlite")));
        QVERIFY(rs.field(QStringLiteral("timeout")).toInt() >= 1000);
        rs.close();
        // NORMAL: in WAL mode a commit does not wait for the disk.
        rs.open(QStringLiteral("PRAGMA synchronous"), *connection(QStringLiteral("sqlite")));
        QCOMPARE(rs.field(QStringLiteral("synchronous")).toInt(), 1);
    }

    // A run commits every result row on its own; the session does not wait for the log on the disk.
    void postgresCommitsDoNotWaitForTheDisk()
    {
        DbConnection* pg = connection(QStringLiteral("postgresql"));
        // Looks the connection up by name without a _data function, so the run may have none and
        // it has to be checked before use.
        if (!pg)
            ZKS_SKIP_OR_FAIL("no PostgreSQL server (ZKS_TEST_PG)");
        Recordset rs;
        rs.open(QStringLiteral("SHOW synchronous_commit"), *pg);
        // With "off" the server confirms a commit before its log is on the disk. A crash of the
        // server can lose the latest commits but does not leave the database inconsistent.
        QCOMPARE(rs.field(QStringLiteral("synchronous_commit")).toString(), u"off"_qs);
    }

    void refusesWhatCannotBeOpened_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing SQLite file") << 0;
        QTest::newRow("SQLite file that is no database") << 1;
        QTest::newRow("PostgreSQL on a closed port") << 2;
    }

    void refusesWhatCannotBeOpened()
    {
        QFETCH(int, kind);
        DbSettings s;
        // Set for all three kinds, SQLite included, so that the checks below can search every
        // error text for it.
        s.password = QStringLiteral("Pw-never-shown-42");
        // The path the error has to mention. It stays empty for PostgreSQL, where that check is
        // passed over.
        QString named;
        if (kind == 0) {
            s.database = named = m_dir.filePath(QStringLiteral("absent.db"));
        } else if (kind == 1) {
            s.database = named = m_dir.filePath(QStringLiteral("junk.db"));
            QFile junk(s.database);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            // SQLite does not read a file when it opens it, so junk shows only once something is
            // read from it. The refusal must come from open() all the same.
            junk.write(QByteArray(4096, 'j'));
        } else {
            s.driver = DbDriver::PostgreSql;
            s.database = QStringLiteral("postgres");
            s.host = QStringLiteral("127.0.0.1");
            // Nothing normally listens on this port of the local machine, so the connection is
            // refused at once and not left to time out.
            s.port = 1;
            s.user = QStringLiteral("nobody");
        }
        DbConnection conn;
        QElapsedTimer timer;
        timer.start();
        const Result<void> opened = conn.open(s);
        QVERIFY(!opened);
        const QString error = opened.failure().text();
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(!conn.isOpen());
        QVERIFY(!error.isEmpty());
        QVERIFY2(named.isEmpty() || error.contains(named), qPrintable(error));
        QVERIFY(!error.contains(s.password));
        // SQLite by default creates a file that is missing; a mistyped path would then give an
        // empty database in place of an error.
        if (kind == 0)
            QVERIFY(!QFile::exists(named));
        try {
            conn.execute(QStringLiteral("select 1"));
            QFAIL("a statement ran on a connection that never opened");
        } catch (const ZksError& e) {
            QVERIFY(!e.description().contains(s.password));
        }
    }

private:
    // The rows for tests that need nothing but a driver. The column has to be declared before the
    // first row, and each row is named after its driver so that a failure shows where it happened.
    void driverData()
    {
        addDriverColumn();
        for (const QString& d : driverRows())
            QTest::newRow(qPrintable(d)) << d;
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
