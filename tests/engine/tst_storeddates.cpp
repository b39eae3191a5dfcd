// The one reader of stored dates under the date filters: every stored form against ranges closed and open at
// either end, counted by both methods and checked against this test's own reading of the stored values, on
// SQLite as it stores anything and on PostgreSQL's typed columns under a workstation zone other than the server's.
#include "backends.h"
#include "engine/filtercondition.h"
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "enginefixture.h"
#include "platform/database.h"
#include "platform/zkserror.h"
#include "services/env.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

using namespace zks;
using namespace zks::test;

namespace {

const QString Column = QStringLiteral("dat_intime");

struct DayRange
{
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool holds(const QDate& day) const { return day.isValid() && (!from || day >= *from) && (!to || day <= *to); }
};

void addRangeColumns()
{
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
}

void addRange(const char* name, std::optional<QDate> from, std::optional<QDate> to)
{
    QTest::newRow(name) << (from ? QVariant(*from) : QVariant()) << (to ? QVariant(*to) : QVariant());
}

void addRanges()
{
    addRangeColumns();
    addRange("2024", QDate(2024, 1, 1), QDate(2024, 12, 31));
    addRange("the day itself", QDate(2024, 6, 15), QDate(2024, 6, 15));
    addRange("from the day", QDate(2024, 6, 15), std::nullopt);
    addRange("until the day before", std::nullopt, QDate(2024, 6, 14));
    addRange("until 9999-12-31", std::nullopt, QDate(9999, 12, 31));
}

DayRange fetchedRange()
{
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    return {from.isNull() ? std::nullopt : std::optional(from.toDate()),
            to.isNull() ? std::nullopt : std::optional(to.toDate())};
}

/// What this test reads a stored value of SQLite as: the day of ISO text (with or without a time after "T" or a
/// space), blank, or unreadable (a null QDate and not blank).
struct StoredReading
{
    QDate day;
    bool blank = false;
};

StoredReading readStored(const QVariant& stored)
{
    if (stored.isNull())
        return {{}, true};
    if (stored.metaType().id() != QMetaType::QString)
        return {};
    const QString text = stored.toString();
    static const QRegularExpression blank(QStringLiteral("^[ \t\r\n]*$"));
    if (blank.match(text).hasMatch())
        return {{}, true};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})([T ]\\d{2}:\\d{2}.*)?$"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return {};
    return {QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")), false};
}

/// The samples in stock by their stored value, as (value as the driver gives it, count).
QList<std::pair<QVariant, qint64>> storedInStock(const EngineFixture& fx, const QString& valueSql)
{
    QList<std::pair<QVariant, qint64>> out;
    for (const QVariantList& r : fx.rows(QStringLiteral("select %1, count(*) from sample_info where (num_state = 2 or "
                                                        "num_state = 11) and num_deleted <> 1 group by %1")
                                             .arg(valueSql)))
        out << std::pair{r.at(0), r.at(1).toLongLong()};
    return out;
}

/// The grand total of a run over every sample type (with "_Other") against the containers, by the method.
qint64 countedTotal(const EngineFixture& fx, const StockFilters& filters, CountMethod method, QStringList& failures)
{
    SelectionState state =
        fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                    QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
    state.Filters = filters;
    const QString second = fx.catalogue().field(fx.index(QStringLiteral("num_container"))).ShowName;
    const CountStatus status = countGroupSamples(
        state, fx.catalogue(), second, fx.env().Conn(),
        [&](const ZksError& e) { failures << e.numberAndDescription(); }, method);
    if (status != CountStatus::Done)
        failures << QStringLiteral("count status %1").arg(int(status));
    return state.GrandTotal;
}

bool insertDates(const EngineFixture& fx, const QStringList& literals, qint32 firstId)
{
    for (qsizetype i = 0; i < literals.size(); ++i)
        // Each form a number of times of its own, so that a form counted wrongly shows in the total.
        for (qsizetype copy = 0; copy <= i % 3; ++copy)
            if (!fx.exec(QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, num_sampletype, "
                                        "num_container, chr_sex, %1) values (%2, 2, 0, 1, 1, 'F', %3)")
                             .arg(Column)
                             .arg(firstId++)
                             .arg(literals.at(i))))
                return false;
    return true;
}

} // namespace

class TestStoredDates : public QObject
{
    Q_OBJECT

private slots:
    // SQLite holds whatever was written: ISO text is read with or without its time, blank values are in no
    // range, and every other value is in no bounded range and named once a run, with how many samples it has.
    void everyStoredFormFallsWhereItsDayIs_data() { addRanges(); }
    void everyStoredFormFallsWhereItsDayIs()
    {
        const DayRange range = fetchedRange();
        EngineFixture fx(DbDriver::Sqlite);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(insertDates(fx,
                            {QStringLiteral("'2024-06-15'"), QStringLiteral("'2024-06-15 10:00:00'"),
                             QStringLiteral("'2024-06-15T10:00:00'"), QStringLiteral("''"), QStringLiteral("NULL"),
                             QStringLiteral("'2024/06/15'"), QStringLiteral("'2024-6-15'"),
                             QStringLiteral("1718409600"), QStringLiteral("2460477"), QStringLiteral("'garbage'"),
                             QStringLiteral("'now'"), QStringLiteral("'2024-02-30'"), QStringLiteral("' \t'"),
                             QStringLiteral("'2024-06-14 23:59:59'"), QStringLiteral("'9999-12-31 23:59:59'"),
                             QStringLiteral("'2024-06-15 garbage'")},
                            500000));

        qint64 expected = 0;
        qint64 unreadable = 0;
        for (const auto& [stored, count] : storedInStock(fx, Column)) {
            const StoredReading read = readStored(stored);
            expected += range.holds(read.day) ? count : 0;
            unreadable += !read.day.isValid() && !read.blank ? count : 0;
        }
        QVERIFY(unreadable > 0);
        StockFilters filters;
        filters.setRange(Column, range.from, range.to);
        for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
            QStringList failures;
            QCOMPARE(countedTotal(fx, filters, method, failures), expected);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        }

        SelectionState state =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
        state.Filters = filters;
        RecordingView view;
        view.secondText = fx.catalogue().field(fx.index(QStringLiteral("num_container"))).ShowName;
        StatisticsRun(state, fx.catalogue(), fx.env(), view).run(RunCommand::Report);
        const QString showName = fx.catalogue().field(fx.index(Column)).ShowName;
        const QStringList named = view.notices.filter(showName);
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QStringLiteral(" %1 ").arg(unreadable)), qPrintable(named.first()));
        QCOMPARE(fx.root().logMessages(QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()")).filter(showName),
                 named);
    }

    // PostgreSQL's date and timestamp count by the day they hold; a timestamp with zone by the day it falls on
    // at the workstation, whose zone is not the server's. Through ODBC the same.
    void typedColumnsCountByTheWorkstationsDay_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QString>("type");
        for (const DbDriver driver : {DbDriver::PostgreSql, DbDriver::Odbc})
            for (const char* type : {"date", "timestamp", "timestamptz"})
                QTest::newRow(qPrintable(driverName(driver) + QLatin1Char(' ') + QLatin1String(type)))
                    << int(driver) << QString::fromLatin1(type);
    }
    void typedColumnsCountByTheWorkstationsDay()
    {
        QFETCH(int, driver);
        QFETCH(QString, type);
        const bool odbc = static_cast<DbDriver>(driver) == DbDriver::Odbc;
        if (odbc ? qEnvironmentVariableIsEmpty("ZKS_TEST_ODBC") : !PgDatabase::available())
            ZKS_SKIP_OR_FAIL("the backend is not named by the environment");
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString serverZone =
            fx.rows(QStringLiteral("select current_setting('TimeZone')")).value(0).value(0).toString();
        const QByteArray zone = serverZone == QLatin1String("Asia/Shanghai") ? "America/New_York" : "Asia/Shanghai";
        qputenv("TZ", zone);
        tzset();
        QCOMPARE(QTimeZone::systemTimeZoneId(), zone);

        QVERIFY(
            fx.exec(QStringLiteral("alter table sample_info alter column %1 type %2 using %1::%2").arg(Column, type)));
        // Around the midnights of 2024-06-15 in Shanghai (UTC+8) and in New York (UTC-4 in June).
        QVERIFY(insertDates(fx,
                            {QStringLiteral("'2024-06-14 15:59:59+00'"), QStringLiteral("'2024-06-14 16:00:00+00'"),
                             QStringLiteral("'2024-06-15 03:59:59+00'"), QStringLiteral("'2024-06-15 04:00:00+00'"),
                             QStringLiteral("'2024-06-15 15:59:59+00'"), QStringLiteral("'2024-06-15 16:00:00+00'"),
                             QStringLiteral("'2024-06-16 03:59:59+00'"), QStringLiteral("'2024-06-16 04:00:00+00'"),
                             QStringLiteral("'9999-12-31 12:00:00+00'"), QStringLiteral("NULL")},
                            500000));

        const bool instants = type == QLatin1String("timestamptz");
        const QString valueSql = instants ? QStringLiteral("cast(extract(epoch from %1) as bigint)").arg(Column)
                                          : QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(Column);
        const QList<std::pair<QVariant, qint64>> stored = storedInStock(fx, valueSql);
        const auto dayOf = [&](const QVariant& v) {
            if (v.isNull())
                return QDate();
            if (instants)
                return QDateTime::fromSecsSinceEpoch(v.toLongLong(), QTimeZone(zone)).date();
            return QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
        };

        struct Case
        {
            const char* name;
            DayRange range;
        };
        const QList<Case> cases = {{"the day itself", {QDate(2024, 6, 15), QDate(2024, 6, 15)}},
                                   {"from the next day", {QDate(2024, 6, 16), std::nullopt}},
                                   {"until the day before", {std::nullopt, QDate(2024, 6, 14)}},
                                   {"until 9999-12-31", {std::nullopt, QDate(9999, 12, 31)}}};
        for (const Case& c : cases) {
            qint64 expected = 0;
            for (const auto& [value, count] : stored)
                expected += c.range.holds(dayOf(value)) ? count : 0;
            StockFilters filters;
            filters.setRange(Column, c.range.from, c.range.to);
            for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                QStringList failures;
                const qint64 counted = countedTotal(fx, filters, method, failures);
                QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
                QVERIFY2(counted == expected, qPrintable(QStringLiteral("%1, method %2: %3, expected %4")
                                                             .arg(QLatin1String(c.name))
                                                             .arg(int(method))
                                                             .arg(counted)
                                                             .arg(expected)));
            }
        }
        qunsetenv("TZ");
        tzset();
    }

    // A range whose first day comes after its last is no condition at all: the engine refuses it.
    void aReversedRangeIsRefused()
    {
        EngineFixture fx(DbDriver::Sqlite);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        StockFilters filters;
        filters.setRange(Column, QDate(2024, 12, 31), QDate(2024, 1, 1));
        const Result<FilterSql> condition = filterSql(filters, fx.catalogue(), fx.env().Conn());
        QVERIFY(!condition);
        QVERIFY2(condition.failure().text().contains(QStringLiteral("ends before it starts")),
                 qPrintable(condition.failure().text()));
        QStringList failures;
        QCOMPARE(countedTotal(fx, filters, CountMethod::Grouped, failures), 0);
        QCOMPARE(failures.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestStoredDates)
#include "tst_storeddates.moc"
