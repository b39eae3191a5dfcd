#include "engine/naturalorder.h"
#include "engine/samplecounts.h"
#include "engine/samplelist.h"
#include "engine/samplewalk.h"
#include "enginefixture.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace zks;
using namespace zks::test;

namespace {

/// The codes of the in-stock samples whose stored values belong to the group and, when given, the value.
QStringList referenceCodes(const QList<QVariantList>& stock, const EntryMatcher& first, const EntryMatcher& second,
                           const ValueInfo& group, const ValueInfo* value)
{
    // Reads the rows by position: code, first field, second field, so the select that fills stock
    // must keep that order. A null value leaves the second field unchecked, which gives the whole
    // group.
    QStringList codes;
    for (const QVariantList& r : stock)
        if (first.holds(group, r.at(1)) && (!value || second.holds(*value, r.at(2))))
            codes << r.at(0).toString();
    // Sorted because the list under test has an order of its own; duplicates stay in, so a sample
    // listed twice still fails the comparison.
    codes.sort();
    return codes;
}

QStringList codesOf(const QList<QStringList>& rows, qsizetype column)
{
    // Sorts the same way as referenceCodes, so that the two results compare as sets with repeats.
    QStringList codes;
    for (const QStringList& row : rows)
        codes << row.at(column);
    codes.sort();
    return codes;
}

} // namespace

class TestSampleList : public QObject
{
    Q_OBJECT

private slots:
    void everyCellListsTheSamplesItCounts_data() { addDriverRows(); }

    // For every cell and every group of runs over messy values: as many samples listed as counted,
    // and the same samples as a query written here finds, read in pages smaller than the cells.
    void everyCellListsTheSamplesItCounts()
    {
        // QFETCH needs the exact type of the data column, so the driver travels as an int and is
        // cast back to the enum here.
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        // The messy rows have no code of their own; give them one, so that every listed sample is known.
        QVERIFY(fx.exec(QStringLiteral("update sample_info set chr_code = 'M' || num_id where chr_code is null")));
        const QStringList columns = sampleTableColumns(fx.env().Conn());
        QVERIFY(columns.contains(QStringLiteral("chr_querypos")));

        for (const FieldPair& p : fieldKindPairs()) {
            // A new state for each pair, so that no counts of the pair before can pass for those
            // of this one.
            SelectionState state;
            // Loading comes first because the counting and the field lookups below work from what
            // it puts into the state. The counting then supplies the Total and Count values that
            // the lists are held against; its error callback is empty because the returned status
            // already decides the test.
            QVERIFY2(loadPair(state, fx.catalogue(), p), p.name);
            QCOMPARE(countGroupSamples(state, fx.catalogue(), p.second, fx.env().Conn(), [](const ZksError&) {}),
                     CountStatus::Done);

            const TableFieldInfo& first = fx.catalogue().field(state.FirstFieldIndex);
            const TableFieldInfo& second = fx.catalogue().field(state.SecondFieldIndex);
            const EntryMatcher firstMatcher(fx, first);
            const EntryMatcher secondMatcher(fx, second);
            // Selects the raw stored values and leaves the matching to the EntryMatcher objects.
            // In SQL a null num_deleted does not satisfy "<> 1", so such a row is not in stock
            // here.
            const QList<QVariantList> stock =
                fx.rows(QStringLiteral("select chr_code, %1, %2 from sample_info where num_state in (2, 11) and "
                                       "num_deleted <> 1")
                            .arg(first.FieldName, second.FieldName));

            for (const GroupInfo& g : std::as_const(state.FirstItems)) {
                // With no second value the query spans the whole group, so its size must equal the
                // group's total and not one cell's count.
                const std::optional<SampleListQuery> whole =
                    sampleListQuery({first, second, g.Value, std::nullopt, std::nullopt, std::nullopt}, columns,
                                    fx.env().Conn().backslashInLiteral());
                QVERIFY(whole);
                const QString where = QStringLiteral("%1, [%2]").arg(QLatin1String(p.name), g.Value.Text);
                QVERIFY2(countListedSamples(fx.env().Conn(), *whole) == g.Total, qPrintable(where));
                // Pages of 7 make the reader go on from page to page: 16 samples would come as 7,
                // 7 and 2. A sample lost or repeated at a page border shows up in the codes.
                QVERIFY2(codesOf(readAllSamples(fx.env().Conn(), *whole, 7), 0) ==
                             referenceCodes(stock, firstMatcher, secondMatcher, g.Value, nullptr),
                         qPrintable(where));

                for (const GroupItem& item : g.Items) {
                    const std::optional<SampleListQuery> cell =
                        sampleListQuery({first, second, g.Value, item.Value, std::nullopt, std::nullopt}, columns,
                                        fx.env().Conn().backslashInLiteral());
                    QVERIFY(cell);
                    const QList<QStringList> rows = readAllSamples(fx.env().Conn(), *cell, 7);
                    const QString at = where + QStringLiteral(" / [%1]").arg(item.Value.Text);
                    // Compared before the codes, so that a difference is reported with both
                    // numbers.
                    QVERIFY2(
                        rows.size() == item.Count,
                        qPrintable(at + QStringLiteral(": %1 listed, %2 counted").arg(rows.size()).arg(item.Count)));
                    // The counting query is checked apart from the rows read, since either could
                    // go wrong alone.
                    QVERIFY2(countListedSamples(fx.env().Conn(), *cell) == item.Count, qPrintable(at));
                    QVERIFY2(codesOf(rows, 0) ==
                                 referenceCodes(stock, firstMatcher, secondMatcher, g.Value, &item.Value),
                             qPrintable(at));
                }
            }
        }
    }

    void aPageFromAnyRowGoesOnByItsKey_data() { addDriverRows(); }

    // A page read from some row on (as the web view reads page N of a cell) holds the samples a query written
    // here finds from that row on in the order of their ids, and the page after it goes on from its last key:
    // across page boundaries, at the end and past it.
    void aPageFromAnyRowGoesOnByItsKey()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.exec(QStringLiteral("update sample_info set chr_code = 'M' || num_id where chr_code is null")));
        const QStringList columns = sampleTableColumns(fx.env().Conn());
        const FieldPair p = fieldKindPairs().first();
        SelectionState state;
        QVERIFY2(loadPair(state, fx.catalogue(), p), p.name);
        const TableFieldInfo& first = fx.catalogue().field(state.FirstFieldIndex);
        const TableFieldInfo& second = fx.catalogue().field(state.SecondFieldIndex);
        const EntryMatcher matcher(fx, first);
        const QList<QVariantList> stock = fx.rows(
            QStringLiteral("select chr_code, %1 from sample_info where num_state in (2, 11) and num_deleted <> 1 "
                           "order by num_id")
                .arg(first.FieldName));
        const ValueInfo& group = state.FirstItems.first().Value;
        QStringList expected;
        for (const QVariantList& r : stock)
            if (matcher.holds(group, r.at(1)))
                expected << r.at(0).toString();
        QVERIFY(expected.size() > 14);
        const std::optional<SampleListQuery> query =
            sampleListQuery({first, second, group, std::nullopt, std::nullopt, std::nullopt}, columns,
                            fx.env().Conn().backslashInLiteral());
        QVERIFY(query);
        QCOMPARE(query->columns.first().kind, SampleColumn::Code);
        const qsizetype n = expected.size();
        for (const qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(7), n - 8, n - 1, n, n + 5}) {
            SamplePageReader reader(fx.env().Conn(), *query);
            reader.skip(from);
            QStringList read;
            for (const QList<QStringList>& page : {reader.next(7), reader.next(7)})
                for (const QStringList& row : page)
                    read << row.at(0);
            QVERIFY2(read == expected.mid(from, 14), qPrintable(QStringLiteral("from %1 of %2").arg(from).arg(n)));
            QCOMPARE(reader.atEnd(), from + 14 > n);
        }

        // As the web's page links read on: from the last id of a page the next one, back from its first id the
        // page before, each by a reader of its own.
        SamplePageReader pages(fx.env().Conn(), *query);
        QList<QStringList> previous;
        std::optional<qint64> previousFirst, previousLast;
        for (qsizetype at = 0; at < n; at += 7) {
            const QList<QStringList> page = pages.next(7);
            QVERIFY(pages.pageFirstKey() && pages.pageLastKey());
            if (previousLast) {
                SamplePageReader after(fx.env().Conn(), *query);
                after.resumeAfter(*previousLast);
                QCOMPARE(after.next(7), page);
                SamplePageReader back(fx.env().Conn(), *query);
                QCOMPARE(back.before(*pages.pageFirstKey(), 7), previous);
                QCOMPARE(back.pageFirstKey(), previousFirst);
                QCOMPARE(back.next(7), page);
            }
            previous = page;
            previousFirst = pages.pageFirstKey();
            previousLast = pages.pageLastKey();
        }
    }

    void aListThatCannotBeReadLeavesNoFile_data()
    {
        // The suffix becomes the file name's ending, and both formats go through the same steps.
        QTest::addColumn<QString>("suffix");
        QTest::newRow("csv") << QStringLiteral("csv");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
    }

    // A list written page by page: a failure of its reading leaves the file that was there, or none, and
    // one read to its end has every row.
    void aListThatCannotBeReadLeavesNoFile()
    {
        QFETCH(QString, suffix);
        EngineFixture fx(DbDriver::Sqlite);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const TableFieldInfo& type = fx.catalogue().field(fx.index(QStringLiteral("num_sampletype")));
        const TableFieldInfo& container = fx.catalogue().field(fx.index(QStringLiteral("num_container")));
        const ValueInfo serum = fx.codedValues(QStringLiteral("num_sampletype")).at(0);
        std::optional<SampleListQuery> query =
            sampleListQuery({type, container, serum, std::nullopt, std::nullopt, std::nullopt},
                            sampleTableColumns(fx.env().Conn()), fx.env().Conn().backslashInLiteral());
        QVERIFY(query);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.") + suffix);
        const Result<ExportWarnings> written =
            exportSampleList(fx.root().libs(), fx.env().Conn(), *query, QStringLiteral("t"), path);
        QVERIFY2(written, written ? "" : qPrintable(written.failure().why));
        const QByteArray whole = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(whole.size() > 100);
        if (suffix == QStringLiteral("csv"))
            QCOMPARE(whole.count("\r\n"), readAllSamples(fx.env().Conn(), *query).size() + 1);

        query->condition += QStringLiteral(" and no_such_column = 1");
        QVERIFY_THROWS_EXCEPTION(
            ZksError, (void)exportSampleList(fx.root().libs(), fx.env().Conn(), *query, QStringLiteral("t"), path));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), whole);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.") + suffix});
    }

    void walkingOrderReadsFreezerByFreezer_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<bool>("fraction");
        for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc})
            if (driverWanted(driver))
                QTest::newRow(driver == DbDriver::Sqlite       ? "sqlite"
                              : driver == DbDriver::PostgreSql ? "postgresql"
                                                               : "odbc")
                    << int(driver) << false;
        QTest::newRow("sqlite, a freezer stored as a fraction") << int(DbDriver::Sqlite) << true;
    }

    // Freezer by freezer, messy freezers among them (NULL, a code its table lacks, two codes of one name, on SQLite a
    // text and an empty text), the list is the whole list sorted in walking order: every sample once, each freezer in
    // one run as long as it was counted, the counts a GROUP BY of the test's own. A freezer no literal names (a
    // fraction) reads the list whole, in the same order.
    void walkingOrderReadsFreezerByFreezer()
    {
        QFETCH(int, driver);
        QFETCH(bool, fraction);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.exec(QStringLiteral("update sample_info set chr_code = 'M' || num_id where chr_code is null")));
        QVERIFY(fx.exec(QStringLiteral("insert into freezer_info (num_freezerid, chr_freezername) select 77, "
                                       "chr_freezername from freezer_info where num_freezerid = 1")));
        QVERIFY(fx.exec(QStringLiteral("update sample_info set num_freezer = 77 where num_id % 9 = 1")));
        QVERIFY(fx.exec(QStringLiteral("update sample_info set num_freezer = 991 where num_id % 9 = 2")));
        QVERIFY(fx.exec(QStringLiteral("update sample_info set num_freezer = null where num_id % 9 = 3")));
        if (fx.driver() == DbDriver::Sqlite) {
            QVERIFY(fx.exec(QStringLiteral("update sample_info set num_freezer = '' where num_id % 9 = 4")));
            QVERIFY(fx.exec(QStringLiteral("update sample_info set num_freezer = 'B''2' where num_id % 9 = 5")));
        }
        if (fraction)
            QVERIFY(fx.exec(QStringLiteral("update sample_info set num_freezer = 2.5 where num_id % 9 = 6")));
        const TableFieldInfo& type = fx.catalogue().field(fx.index(QStringLiteral("num_sampletype")));
        const TableFieldInfo& container = fx.catalogue().field(fx.index(QStringLiteral("num_container")));
        TableFieldInfo freezer;
        freezer.FieldName = QStringLiteral("num_freezer");
        freezer.TypeWord = QStringLiteral("long");
        freezer.LinkTable = QStringLiteral("freezer_info");
        freezer.LinkField = QStringLiteral("num_freezerid");
        freezer.LinkShowField = QStringLiteral("chr_freezername");
        const ValueInfo serum = fx.codedValues(QStringLiteral("num_sampletype")).at(0);
        const std::optional<SampleListQuery> query =
            sampleListQuery({type, container, serum, std::nullopt, freezer, std::nullopt},
                            sampleTableColumns(fx.env().Conn()), fx.env().Conn().backslashInLiteral());
        QVERIFY(query);

        QList<QStringList> expected = readAllSamples(fx.env().Conn(), *query);
        const SampleWalkOrder walk(query->columns);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const QStringList& a, const QStringList& b) { return walk.compare(a, b) < 0; });
        SampleWalkReader reader(fx.env().Conn(), *query);
        const QList<qint64> lengths = reader.runLengths();
        QList<QStringList> walked;
        QStringList runs;
        for (qsizetype r = 0; r < lengths.size(); ++r) {
            const QList<QStringList> run = reader.nextRun();
            QCOMPARE(run.size(), lengths.at(r));
            for (const QStringList& row : run)
                QCOMPARE(row.value(walk.freezerColumn()), run.first().value(walk.freezerColumn()));
            runs << run.first().value(walk.freezerColumn());
            walked << run;
        }
        QVERIFY(reader.nextRun().isEmpty());
        QCOMPARE(walked, expected);
        QCOMPARE(runs.removeDuplicates(), 0);
        // Two codes of one name are one freezer to walk; NULL (and on SQLite '') another.
        const QList<QVariantList> grouped =
            fx.rows(QStringLiteral("select count(*) from sample_info where num_state in (2, 11) and num_deleted <> 1 "
                                   "and num_sampletype = %1 group by case when num_freezer = 77 then 1 else "
                                   "num_freezer end")
                        .arg(serum.Id));
        qint64 total = 0;
        for (const QVariantList& row : grouped)
            total += row.value(0).toLongLong();
        QCOMPARE(reader.total(), total);
        QCOMPARE(qint64(walked.size()), total);
        if (!fraction && fx.driver() != DbDriver::Sqlite)
            QCOMPARE(lengths.size(), grouped.size());
        // A page of the list in walking order reads only the freezers it lies in, whatever its place.
        for (const qint64 from : {qint64(0), total / 2, total - 3}) {
            SampleWalkReader page(fx.env().Conn(), *query);
            QCOMPARE(page.slice(from, 7), expected.mid(from, 7));
        }
    }

    void naturalOrder_data()
    {
        // The order is the sign expected of naturalCompare(a, b): -1 when a comes first, 0 when
        // they are equal, 1 when b comes first.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Runs of digits compare as numbers: 3 is below 22, although the character 3 sorts after
        // 2.
        QTest::newRow("box 3 before box 22") << QStringLiteral("F1-R1-B3") << QStringLiteral("F1-R1-B22") << -1;
        QTest::newRow("box 9 before box 29") << QStringLiteral("F1-R1-B9") << QStringLiteral("F1-R1-B29") << -1;
        QTest::newRow("rack before box") << QStringLiteral("F1-R2-B1") << QStringLiteral("F1-R10-B1") << -1;
        // The first difference decides: 10 is above 9, and the rack and box after it no longer
        // count.
        QTest::newRow("freezer 10 after 9") << QStringLiteral("F10-R1-B1") << QStringLiteral("F9-R6-B30") << 1;
        QTest::newRow("place 1/81 before 10/1") << QStringLiteral("1/81") << QStringLiteral("10/1") << -1;
        QTest::newRow("codes") << QStringLiteral("S00000099") << QStringLiteral("S00000100") << -1;
        QTest::newRow("a prefix first") << QStringLiteral("B") << QStringLiteral("B1") << -1;
        QTest::newRow("empty first") << QString() << QStringLiteral("A") << -1;
        // By character code b comes after B; with case set aside, 3 against 22 decides.
        QTest::newRow("case does not part") << QStringLiteral("b3") << QStringLiteral("B22") << -1;
        QTest::newRow("equal") << QStringLiteral("液氮罐 A") << QStringLiteral("液氮罐 A") << 0;
        // 07 and 7 have the same value, so the extra zero is looked at last and puts B07 after B7.
        QTest::newRow("leading zeros only break ties") << QStringLiteral("B07") << QStringLiteral("B7") << 1;
        // Both numbers exceed what 64 bits hold. The first has 21 digits and the second 20, so the
        // first is greater, though as text it would come first.
        QTest::newRow("numbers beyond 64 bits")
            << QStringLiteral("X123456789012345678901") << QStringLiteral("X99999999999999999999") << 1;
        // The minus is plain text: 20 comes before 80, where negative numbers would stand the
        // other way round.
        QTest::newRow("temperatures") << QStringLiteral("-20℃冰箱") << QStringLiteral("-80℃冰箱 1号") << -1;
    }

    // Positions and codes in the order people read them, the same whichever text comes first.
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Reduces the result to its sign, as a comparison may return any positive or negative
        // number.
        const auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
        QCOMPARE(sign(naturalCompare(a, b)), order);
        QCOMPARE(sign(naturalCompare(b, a)), -order);
    }

    void listColumnsAndOrder_data() { addDriverRows(); }

    // The columns a technician walks the store by, the coded fields by name (a code outside the link
    // table as stored), in freezer order; a database without some of the columns lists the others.
    void listColumnsAndOrder()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const TableFieldInfo& type = fx.catalogue().field(fx.index(QStringLiteral("num_sampletype")));
        const TableFieldInfo& container = fx.catalogue().field(fx.index(QStringLiteral("num_container")));
        // Described by hand: num_freezer holds the key num_freezerid of freezer_info, and
        // chr_freezername is the name to show.
        TableFieldInfo freezer;
        freezer.FieldName = QStringLiteral("num_freezer");
        freezer.TypeWord = QStringLiteral("long");
        freezer.LinkTable = QStringLiteral("freezer_info");
        freezer.LinkField = QStringLiteral("num_freezerid");
        freezer.LinkShowField = QStringLiteral("chr_freezername");
        const QList<ValueInfo> types = fx.codedValues(QStringLiteral("num_sampletype"));
        const ValueInfo serum = types.at(0);
        // The last entry gathers the samples without an entry of their own; further down it yields
        // an empty text and the codes 0 and 99.
        const ValueInfo other = types.last();

        const std::optional<SampleListQuery> query =
            sampleListQuery({type, container, serum, std::nullopt, freezer, std::nullopt},
                            sampleTableColumns(fx.env().Conn()), fx.env().Conn().backslashInLiteral());
        QVERIFY(query);
        QList<SampleColumn> kinds;
        for (const SampleListColumn& c : query->columns)
            kinds << c.kind;
        // The sample type is counted here, so it stands once, as the counted field.
        QCOMPARE(kinds, (QList<SampleColumn>{SampleColumn::Code, SampleColumn::Barcode, SampleColumn::Volume,
                                             SampleColumn::Freezer, SampleColumn::Position,
                                             SampleColumn::ContainerPosition, SampleColumn::RegisterDate,
                                             SampleColumn::FirstField, SampleColumn::SecondField}));
        // Index 7 is the first counted field in the order just checked; the row checks below use 3
        // for the freezer, 6 for the register date and 7 for this field.
        QCOMPARE(sampleColumnHeading(fx.root().libs(), query->columns.at(7)), type.ShowName);

        const QList<QStringList> rows = readAllSamples(fx.env().Conn(), *query);
        // More than ten rows, so that pages of 7 need at least two reads.
        QVERIFY(rows.size() > 10);
        const QList<QVariantList> names = fx.rows(QStringLiteral("select chr_freezername from freezer_info"));
        QStringList freezers;
        for (const QVariantList& name : names)
            freezers << name.value(0).toString();
        for (const QStringList& row : rows) {
            QCOMPARE(row.at(7), serum.Text);
            QVERIFY2(row.at(3).isEmpty() || freezers.contains(row.at(3)), qPrintable(row.join(u'|')));
            // Accepts a full timestamp, or any text whose first ten characters are a date.
            QVERIFY(row.at(6).isEmpty() ||
                    QDateTime::fromString(row.at(6), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid() ||
                    QDate::fromString(row.at(6).left(10), QStringLiteral("yyyy-MM-dd")).isValid());
        }
        // Pages each read on from the last sample of the one before give the same list as one page.
        QCOMPARE(readAllSamples(fx.env().Conn(), *query, 7), rows);
        // A page exactly as long as the list: the full page must not lead to repeated or missing
        // rows.
        QCOMPARE(readAllSamples(fx.env().Conn(), *query, rows.size()), rows);

        // A code that its link table lacks shows as unknown, with the code.
        const std::optional<SampleListQuery> others =
            sampleListQuery({type, container, other, std::nullopt, std::nullopt, std::nullopt},
                            sampleTableColumns(fx.env().Conn()), fx.env().Conn().backslashInLiteral());
        QStringList shown;
        for (const QStringList& row : readAllSamples(fx.env().Conn(), *others, 5))
            shown << row.at(7);
        // Reduced to the distinct texts and sorted, so that neither the number of such samples nor
        // their order matters.
        shown.removeDuplicates();
        shown.sort();
        QCOMPARE(shown, (QStringList{QString(), QStringLiteral("unknown (0)"), QStringLiteral("unknown (99)")}));

        // Without barcode, position and register date the list keeps its other columns.
        QStringList fewer = sampleTableColumns(fx.env().Conn());
        for (const char* gone : {"chr_barcode", "chr_querypos", "dat_registerdate"})
            fewer.removeAll(QLatin1String(gone));
        const std::optional<SampleListQuery> reduced =
            sampleListQuery({type, container, serum, std::nullopt, std::nullopt, std::nullopt}, fewer,
                            fx.env().Conn().backslashInLiteral());
        // The nine columns above less the three taken away make six; the rows themselves must not
        // become fewer.
        QCOMPARE(reduced->columns.size(), 6);
        QCOMPARE(readAllSamples(fx.env().Conn(), *reduced).size(), rows.size());
    }

    // SQLite's rows are read by the engine itself: a text shows as stored (a leading U+FEFF kept), bytes that are no
    // UTF-8 show with replacement characters rather than as nothing, an ISO stamp with its "T" as the other dates.
    void sqliteTextsAsStored()
    {
        EngineFixture fx(DbDriver::Sqlite);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString insert = QStringLiteral(
            "insert into sample_info (num_id, num_state, num_deleted, num_sampletype, chr_code, dat_registerdate) "
            "values (%1, 2, 0, 1, %2, '2024-02-03T04:05:06')");
        QVERIFY(fx.exec(insert.arg(900001).arg(QStringLiteral("cast(x'EFBBBF424F4D31' as text)"))));
        QVERIFY(fx.exec(insert.arg(900002).arg(QStringLiteral("cast(x'C4E3' as text)"))));
        const TableFieldInfo& type = fx.catalogue().field(fx.index(QStringLiteral("num_sampletype")));
        const TableFieldInfo& container = fx.catalogue().field(fx.index(QStringLiteral("num_container")));
        const std::optional<SampleListQuery> query =
            sampleListQuery({type, container, fx.codedValues(QStringLiteral("num_sampletype")).at(0), std::nullopt,
                             std::nullopt, std::nullopt},
                            sampleTableColumns(fx.env().Conn()), fx.env().Conn().backslashInLiteral());
        QVERIFY(query);
        const QList<QStringList> rows = readAllSamples(fx.env().Conn(), *query);
        const auto rowOf = [&rows](const auto& pick) {
            const auto found = std::find_if(rows.cbegin(), rows.cend(), pick);
            return found == rows.cend() ? QStringList() : *found;
        };
        const QStringList bom = rowOf([](const QStringList& r) { return r.at(0) == QStringLiteral("\uFEFFBOM1"); });
        QCOMPARE(bom.value(6), QStringLiteral("2024-02-03 04:05:06"));
        const QStringList bytes = rowOf([](const QStringList& r) { return r.at(0).contains(u'\uFFFD'); });
        QVERIFY2(!bytes.isEmpty(), "the undecodable code is listed with replacement characters");
        QCOMPARE(bytes.value(6), QStringLiteral("2024-02-03 04:05:06"));
    }
};

// Builds a main function without a GUI application. The moc file is included after it because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSampleList)
#include "tst_samplelist.moc"
