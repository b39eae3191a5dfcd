#include "engine/samplecounts.h"
#include "engine/samplelist.h"
#include "enginefixture.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QtTest>

#include <algorithm>

using namespace zks;
using namespace zks::test;

namespace {

/// The codes of the in-stock samples whose stored values belong to the group and, when given, the value.
QStringList referenceCodes(const QList<QVariantList>& stock, const EntryMatcher& first, const EntryMatcher& second,
                           const ValueInfo& group, const ValueInfo* value)
{
    QStringList codes;
    for (const QVariantList& r : stock)
        if (first.holds(group, r.at(1)) && (!value || second.holds(*value, r.at(2))))
            codes << r.at(0).toString();
    codes.sort();
    return codes;
}

QStringList codesOf(const QList<QStringList>& rows, qsizetype column)
{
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
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        // The messy rows have no code of their own; give them one, so that every listed sample is known.
        QVERIFY(fx.exec(QStringLiteral("update sample_info set chr_code = 'M' || num_id where chr_code is null")));
        const QStringList columns = sampleTableColumns(fx.env().Conn());
        QVERIFY(columns.contains(QStringLiteral("chr_querypos")));

        for (const FieldPair& p : fieldKindPairs()) {
            SelectionState state;
            QVERIFY2(loadPair(state, fx.catalogue(), p), p.name);
            QCOMPARE(countGroupSamples(state, fx.catalogue(), p.second, fx.env().Conn(), [](const ZksError&) {}),
                     CountStatus::Done);

            const TableFieldInfo& first = fx.catalogue().field(state.FirstFieldIndex);
            const TableFieldInfo& second = fx.catalogue().field(state.SecondFieldIndex);
            const EntryMatcher firstMatcher(fx, first);
            const EntryMatcher secondMatcher(fx, second);
            const QList<QVariantList> stock =
                fx.rows(QStringLiteral("select chr_code, %1, %2 from sample_info where num_state in (2, 11) and "
                                       "num_deleted <> 1")
                            .arg(first.FieldName, second.FieldName));

            for (const GroupInfo& g : std::as_const(state.FirstItems)) {
                const std::optional<SampleListQuery> whole =
                    sampleListQuery({first, second, g.Value, std::nullopt, std::nullopt}, columns,
                                    fx.env().Conn().backslashInLiteral());
                QVERIFY(whole);
                const QString where = QStringLiteral("%1, [%2]").arg(QLatin1String(p.name), g.Value.Text);
                QVERIFY2(countListedSamples(fx.env().Conn(), *whole) == g.Total, qPrintable(where));
                QVERIFY2(codesOf(readAllSamples(fx.env().Conn(), *whole, 7), 0) ==
                             referenceCodes(stock, firstMatcher, secondMatcher, g.Value, nullptr),
                         qPrintable(where));

                for (const GroupItem& item : g.Items) {
                    const std::optional<SampleListQuery> cell =
                        sampleListQuery({first, second, g.Value, item.Value, std::nullopt}, columns,
                                        fx.env().Conn().backslashInLiteral());
                    QVERIFY(cell);
                    const QList<QStringList> rows = readAllSamples(fx.env().Conn(), *cell, 7);
                    const QString at = where + QStringLiteral(" / [%1]").arg(item.Value.Text);
                    QVERIFY2(
                        rows.size() == item.Count,
                        qPrintable(at + QStringLiteral(": %1 listed, %2 counted").arg(rows.size()).arg(item.Count)));
                    QVERIFY2(countListedSamples(fx.env().Conn(), *cell) == item.Count, qPrintable(at));
                    QVERIFY2(codesOf(rows, 0) ==
                                 referenceCodes(stock, firstMatcher, secondMatcher, g.Value, &item.Value),
                             qPrintable(at));
                }
            }
        }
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
        TableFieldInfo freezer;
        freezer.FieldName = QStringLiteral("num_freezer");
        freezer.TypeWord = QStringLiteral("long");
        freezer.LinkTable = QStringLiteral("freezer_info");
        freezer.LinkField = QStringLiteral("num_freezerid");
        freezer.LinkShowField = QStringLiteral("chr_freezername");
        const QList<ValueInfo> types = fx.codedValues(QStringLiteral("num_sampletype"));
        const ValueInfo serum = types.at(0);
        const ValueInfo other = types.last();

        const std::optional<SampleListQuery> query =
            sampleListQuery({type, container, serum, std::nullopt, freezer}, sampleTableColumns(fx.env().Conn()),
                            fx.env().Conn().backslashInLiteral());
        QVERIFY(query);
        QList<SampleColumn> kinds;
        for (const SampleListColumn& c : query->columns)
            kinds << c.kind;
        QCOMPARE(kinds, (QList<SampleColumn>{SampleColumn::Code, SampleColumn::Barcode, SampleColumn::Freezer,
                                             SampleColumn::Position, SampleColumn::ContainerPosition,
                                             SampleColumn::RegisterDate, SampleColumn::FirstField,
                                             SampleColumn::SecondField}));
        QCOMPARE(sampleColumnHeading(fx.root().libs(), query->columns.at(6)), type.ShowName);

        const QList<QStringList> rows = readAllSamples(fx.env().Conn(), *query);
        QVERIFY(rows.size() > 10);
        const QStringList freezers = {QStringLiteral("-80℃冰箱 1号"), QStringLiteral("-80℃冰箱 2号"),
                                      QStringLiteral("液氮罐 A"), QStringLiteral("-20℃冰箱")};
        qsizetype lastFreezer = 0;
        for (const QStringList& row : rows) {
            QCOMPARE(row.at(6), serum.Text);
            const qsizetype f = freezers.indexOf(row.at(2));
            if (f < 0)
                continue; // no freezer: the engines sort NULL at different ends
            QVERIFY2(f >= lastFreezer, qPrintable(row.join(u'|')));
            lastFreezer = f;
            QVERIFY(QDateTime::fromString(row.at(5), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid() ||
                    QDate::fromString(row.at(5).left(10), QStringLiteral("yyyy-MM-dd")).isValid());
        }
        // Pages read one after the other give the whole list in the same order.
        QCOMPARE(readSamplePage(fx.env().Conn(), *query, 3, 5), rows.mid(3, 5));

        // "_Other" shows each stored code, since it has no name.
        const std::optional<SampleListQuery> others =
            sampleListQuery({type, container, other, std::nullopt, std::nullopt}, sampleTableColumns(fx.env().Conn()),
                            fx.env().Conn().backslashInLiteral());
        QStringList shown;
        for (const QStringList& row : readAllSamples(fx.env().Conn(), *others))
            shown << row.at(6);
        shown.removeDuplicates();
        shown.sort();
        QCOMPARE(shown, (QStringList{QString(), QStringLiteral("0"), QStringLiteral("99")}));

        // Without barcode, position and register date the list keeps its other columns.
        QStringList fewer = sampleTableColumns(fx.env().Conn());
        for (const char* gone : {"chr_barcode", "chr_querypos", "dat_registerdate"})
            fewer.removeAll(QLatin1String(gone));
        const std::optional<SampleListQuery> reduced = sampleListQuery(
            {type, container, serum, std::nullopt, std::nullopt}, fewer, fx.env().Conn().backslashInLiteral());
        QCOMPARE(reduced->columns.size(), 5);
        QCOMPARE(readAllSamples(fx.env().Conn(), *reduced).size(), rows.size());
    }
};

QTEST_GUILESS_MAIN(TestSampleList)
#include "tst_samplelist.moc"
