#include "batch/batchrun.h"
#include "batch/resultrows.h"
#include "batch/valuelist.h"
#include "engine/countqueries.h"
#include "engine/samplelist.h"
#include "engine/statisticsrun.h"
#include "enginefixture.h"
#include "headlessrun.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace zks;
using namespace zks::test;

namespace {

// checkResultRows() names the same host as a literal in its SQL, so the two must change together.
const QString Host = QStringLiteral("lab-pc");
// In SQL, NULL <> 1 is neither true nor false, so a row with a NULL num_deleted fails this
// condition: a sample with num_state 2 and a NULL flag is not in stock and appears in none of the
// expected counts.
const QString InStock = QStringLiteral("(num_state = 2 or num_state = 11) and num_deleted <> 1");

/// One awkward case: what it adds to the database, on which engines it can be stored at all.
struct AwkwardCase
{
    // Also the message shown when one of the case's statements fails, hence a plain C string.
    const char* name;
    QStringList sql;  ///< statements that add it; %ID is replaced by a fresh sample id
    bool sqliteOnly;  ///< bytes that only SQLite stores (not UTF-8, a NUL)
    bool notOnSqlite; ///< a change of column type that SQLite needs not
};

// Builds the insert for one sample from its values, in the order of the column list after num_id:
// "2, 0, 3, 1, 30, 'X'" gives num_state 2, num_deleted 0, num_sampletype 3, num_container 1,
// num_age 30 and chr_hospital 'X'. %ID stays in the text until everySampleOnce() puts a number
// there.
QString sample(const QString& values)
{
    return QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, num_sampletype, num_container, "
                          "num_age, chr_hospital) values (%ID, ") +
           values + QLatin1Char(')');
}

/// A sample in stock with these texts (SQL expressions) as its hospital and its disease.
QString sampleWith(const QString& hospital, const QString& disease = QStringLiteral("NULL"))
{
    return QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, num_sampletype, num_container, "
                          "num_age, chr_hospital, chr_disease) values (%ID, 2, 0, 1, 1, 30, ") +
           hospital + QStringLiteral(", ") + disease + QLatin1Char(')');
}

/// The same texts as literals.
QString sampleWithTexts(const QString& hospital, const QString& disease = QStringLiteral("Flu"))
{
    const auto literal = [](QString t) {
        return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    };
    return sampleWith(literal(hospital), literal(disease));
}

// The lookup tables of the two coded fields are copies without a primary key, as many suite
// databases have them; the cases add their flaws to the copies.
const QList<AwkwardCase>& awkwardCases()
{
    static const QList<AwkwardCase> cases = {
        {"repeated key",
         {QStringLiteral("insert into lt_type (num_typeid, chr_typename) values (3, 'Whole blood II')"),
          sample(QStringLiteral("2, 0, 3, 1, 30, 'X'"))},
         false,
         false},
        {"NULL key",
         {QStringLiteral("insert into lt_type (num_typeid, chr_typename) values (NULL, 'No key')"),
          sample(QStringLiteral("2, 0, 0, 1, 30, 'X'")), sample(QStringLiteral("11, 0, NULL, 2, 30, 'X'"))},
         false,
         false},
        {"same names",
         {QStringLiteral("insert into lt_container (num_containerid, chr_containername) select 6, chr_containername "
                         "from lt_container where num_containerid = 1"),
          sample(QStringLiteral("2, 0, 1, 6, 30, 'X'")), sample(QStringLiteral("2, 0, 2, 1, 30, 'X'"))},
         false,
         false},
        {"blank and literal ------",
         {sample(QStringLiteral("2, 0, 1, 1, 30, '------'")), sample(QStringLiteral("2, 0, 1, 1, 30, NULL")),
          sample(QStringLiteral("2, 0, 1, 1, 30, '  '"))},
         false,
         false},
        {"look-alike texts",
         {sample(QStringLiteral("2, 0, 1, 1, 30, 'Y'")), sample(QStringLiteral("2, 0, 1, 1, 30, ' Y'")),
          sample(QStringLiteral("11, 0, 1, 2, 30, 'Y '"))},
         false,
         false},
        {"real column", {QStringLiteral("alter table sample_info alter column num_age type real")}, false, true},
        {"decimals",
         {sample(QStringLiteral("2, 0, 1, 1, 0.1, 'X'")), sample(QStringLiteral("2, 0, 1, 1, 0.2, 'X'")),
          sample(QStringLiteral("11, 0, 2, 1, 0.3, 'X'")), sample(QStringLiteral("2, 0, 2, 1, 40.5, 'X'")),
          sample(QStringLiteral("2, 0, 2, 1, 40, 'X'")), sample(QStringLiteral("2, 0, 2, 1, 0, 'X'"))},
         false,
         false},
        {"undecodable bytes",
         {sample(QStringLiteral("2, 0, 1, 1, 30, cast(x'C4E3BAC3' as text)")),
          sample(QStringLiteral("2, 0, 1, 2, 30, cast(x'41FF42' as text)")),
          sample(QStringLiteral("2, 0, 2, 1, 30, cast(x'41EFBFBE' as text)")),
          sample(QStringLiteral("11, 0, 2, 1, 30, cast(x'41EFBFBF' as text)"))},
         true,
         false},
        // Texts that a reader of UTF-8 or UTF-16 changes on the way: a leading U+FEFF is taken for a
        // byte-order mark, a U+FFFE at the start of a piece for a swapped one, noncharacters read back
        // from SQLite as U+FFFD. Each goes beside the text it would turn into.
        {"byte-order mark",
         {sampleWithTexts(QStringLiteral("\uFEFFX"), QStringLiteral("\uFEFFFlu")),
          sampleWithTexts(QStringLiteral("\uFEFF")), sampleWithTexts(QStringLiteral("Z"), QStringLiteral("\uFEFF"))},
         false,
         false},
        {"noncharacters",
         {sampleWithTexts(QStringLiteral("X\uFFFE")),
          sampleWithTexts(QStringLiteral("X\uFFFF"), QStringLiteral("Flu\uFFFE")),
          sampleWithTexts(QStringLiteral("\uFFFEX")), sampleWithTexts(QStringLiteral("X\uFFFD"))},
         false,
         false},
        // Look-alikes: blanks that show as a space, composed and decomposed forms, a zero-width space,
        // a trailing space in a lookup name, and a stored "_Other".
        {"look-alike blanks",
         {sampleWithTexts(QStringLiteral("Area  A")),
          sampleWithTexts(QStringLiteral("Area A"), QStringLiteral("Area  A")),
          sampleWithTexts(QStringLiteral("Area\u3000A"), QStringLiteral("Area A")),
          sampleWithTexts(QStringLiteral("Area\u00A0A"), QStringLiteral("Area\u3000A"))},
         false,
         false},
        {"composed and decomposed",
         {sampleWithTexts(QStringLiteral("Caf\u00E9"), QStringLiteral("cafe\u0301")),
          sampleWithTexts(QStringLiteral("Cafe\u0301"), QStringLiteral("caf\u00E9"))},
         false,
         false},
        {"zero-width space",
         {sampleWithTexts(QStringLiteral("X\u200B")),
          sampleWithTexts(QStringLiteral("Z"), QStringLiteral("Flu\u200B"))},
         false,
         false},
        {"trailing space in a lookup name",
         {QStringLiteral("insert into lt_container (num_containerid, chr_containername) select 7, chr_containername "
                         "|| ' ' from lt_container where num_containerid = 2"),
          sample(QStringLiteral("2, 0, 1, 7, 30, 'X'"))},
         false,
         false},
        {"stored _Other", {sampleWithTexts(QStringLiteral("_Other"), QStringLiteral("_Other"))}, false, false},
        {"BLOBs",
         {sampleWith(QStringLiteral("x'58'"), QStringLiteral("x'466C75'")), sampleWith(QStringLiteral("x''")),
          sampleWith(QStringLiteral("x'C4E3'"), QStringLiteral("x''")), sampleWith(QStringLiteral("x'2020'"))},
         true,
         false},
        {"NUL", {sample(QStringLiteral("2, 0, 1, 1, 30, cast(x'410042' as text)"))}, true, false},
        {"NULL deleted flag",
         {sample(QStringLiteral("2, NULL, 1, 1, 30, 'X'")), sample(QStringLiteral("11, NULL, 2, 1, 30, 'X'")),
          sample(QStringLiteral("2, NULL, 3, 2, 30, 'X'")), sample(QStringLiteral("11, NULL, 1, 1, 30, 'X'"))},
         false,
         false},
    };
    return cases;
}

/// A stored value as the GROUP BY of this test reads it, apart from the program's reading.
struct StoredValue
{
    bool null = true;
    bool number = false;
    bool blob = false;
    double value = 0;
    QByteArray bytes; ///< a text's or a BLOB's stored bytes
};

/// A text column's stored bytes in hexadecimal, which no driver decodes.
QString hexOf(DbDriver driver, const QString& column)
{
    if (driver == DbDriver::Sqlite)
        return QStringLiteral("hex(cast(%1 as blob))").arg(column);
    return QStringLiteral("encode(convert_to(%1, 'UTF8'), 'hex')").arg(column);
}

/// The columns of one field in the GROUP BY: SQLite's own storage class and bytes; PostgreSQL's value and
/// its UTF-8 bytes in hexadecimal, which no driver decodes.
QString groupColumns(DbDriver driver, const QString& field)
{
    if (driver == DbDriver::Sqlite)
        return QStringLiteral("typeof(%1), cast(%1 as blob)").arg(field);
    return field + QStringLiteral(", ") + hexOf(driver, QStringLiteral("cast(%1 as text)").arg(field));
}

StoredValue storedValue(DbDriver driver, bool numeric, const QVariantList& row, qsizetype& column)
{
    StoredValue v;
    if (driver == DbDriver::Sqlite) {
        const QString kind = row.at(column++).toString();
        const QByteArray bytes = row.at(column++).toByteArray();
        v.null = kind == QLatin1String("null");
        v.number = kind == QLatin1String("integer") || kind == QLatin1String("real");
        v.blob = kind == QLatin1String("blob");
        v.value = v.number ? bytes.toDouble() : 0;
        v.bytes = v.number ? QByteArray() : bytes;
        return v;
    }
    const QVariant value = row.at(column++);
    const QByteArray bytes = QByteArray::fromHex(row.at(column++).toString().toLatin1());
    v.null = value.isNull();
    // A driver may hand a single-precision number over as its text.
    v.number = !v.null && (numeric || value.typeId() != QMetaType::QString);
    v.value = v.number ? value.toDouble() : 0;
    v.bytes = v.number || v.null ? QByteArray() : bytes;
    return v;
}

/// Which entry of a loaded list holds a stored value, by what each kind of entry stands for: written
/// here from the meaning of the entries, not from the program's statements or its matching.
class Entries
{
public:
    // Keeps the entries in their loaded order, because holding() answers with positions in that
    // order. For a coded field it also reads the keys of the lookup table, without NULL, which
    // equals no stored code. A key that stands twice in the table is twice in m_keys, which makes
    // no difference to contains().
    Entries(const EngineFixture& fx, const TableFieldInfo& field, QList<ValueInfo> entries)
        : m_numeric(field.TypeWord == QLatin1String("long")), m_coded(m_numeric && !field.LinkTable.isEmpty()),
          m_entries(std::move(entries))
    {
        if (m_coded)
            for (const QVariantList& r : fx.rows(
                     QStringLiteral("select %1 from %2 where %1 is not null").arg(field.LinkField, field.LinkTable)))
                m_keys << r.at(0).toDouble();
    }

    // Returns the position of every entry that holds the value and does not stop at the first, so
    // the caller can tell a sample that no entry holds from one that two entries claim.
    QList<qsizetype> holding(const StoredValue& v) const
    {
        QList<qsizetype> out;
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (holds(i, v))
                out << i;
        return out;
    }

private:
    bool holds(qsizetype i, const StoredValue& v) const
    {
        const ValueInfo& e = m_entries.at(i);
        const bool special = e.Stored.isEmpty() && e.StoredBytes.isEmpty() && !e.StoredBlob;
        if (m_coded) {
            if (i == m_entries.size() - 1) // "_Other": NULL, and every code outside the lookup table
                return v.null || !v.number || !m_keys.contains(v.value);
            return v.number && v.value == e.Id;
        }
        if (m_numeric) {
            if (special && e.Text == blankValueText())
                return v.null;
            return v.number && v.value == (e.Stored.isEmpty() ? double(e.Id) : e.Stored.toDouble());
        }
        if (special && e.Text == blankValueText())
            return v.null || (!v.blob && std::all_of(v.bytes.cbegin(), v.bytes.cend(), [](char c) {
                       return c == ' ' || c == '\t' || c == '\r' || c == '\n';
                   }));
        // A text entry holds its stored text byte for byte, a BLOB entry only that BLOB.
        return !v.null && v.blob == e.StoredBlob &&
               v.bytes == (e.StoredBytes.isEmpty() && !e.StoredBlob ? e.Stored.toUtf8() : e.StoredBytes);
    }

    // Must stay declared before m_coded, whose initialiser reads it: members are initialised in
    // the order of their declaration.
    bool m_numeric;
    bool m_coded;
    QList<ValueInfo> m_entries;
    QList<double> m_keys;
};

/// What two labels that look alike have in common, by this test's own reading of "alike": the composed
/// form without invisible format characters, blanks folded to single spaces and none at the ends.
QString lookAlike(const QString& label)
{
    QString kept;
    for (const QChar c : label.normalized(QString::NormalizationForm_C))
        if (c.category() != QChar::Other_Format)
            kept += c.isSpace() || c.isNull() ? QChar(u' ') : c;
    return kept.simplified();
}

QString describe(const StoredValue& v)
{
    if (v.null)
        return QStringLiteral("NULL");
    return v.number ? QString::number(v.value, 'g', 17)
                    : QStringLiteral("%1x'%2'").arg(v.blob ? QStringLiteral("blob ") : QString(),
                                                    QString::fromLatin1(v.bytes.toHex()));
}

} // namespace

class TestAwkwardData : public QObject
{
    Q_OBJECT

private slots:
    // Supplies the "driver" column that QFETCH reads, so the whole test runs once for each driver
    // row.
    void everySampleOnce_data() { addDriverRows(); }

    // Imperfect lookup tables, decimals, look-alike labels and undecodable text, all in one root:
    // for every pair of the fields and both counting methods each sample in stock is in exactly one
    // group and one cell, as a GROUP BY written here finds them, every label pair is written once, and
    // every cell lists as many samples as it counts.
    void everySampleOnce()
    {
        QFETCH(int, driver);
        const DbDriver engine = static_cast<DbDriver>(driver);
        EngineFixture fx(engine, Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        // The report reads the rows back on a connection of its own, as the suite's start-up logs it in.
        QCOMPARE(SetReportLogin(fx.root().libs(), fx.root().suite().reportConnection()), 0);
        for (const char* sql : {"drop table if exists lt_type", "drop table if exists lt_container",
                                "create table lt_type (num_typeid INTEGER, chr_typename TEXT)",
                                "create table lt_container (num_containerid INTEGER, chr_containername TEXT)",
                                "insert into lt_type select num_typeid, chr_typename from sample_type",
                                "insert into lt_container select num_containerid, chr_containername from "
                                "container_type"})
            QVERIFY(fx.exec(QLatin1String(sql)));
        qint32 id = 300000;
        for (const AwkwardCase& c : awkwardCases()) {
            if ((c.sqliteOnly && engine != DbDriver::Sqlite) || (c.notOnSqlite && engine == DbDriver::Sqlite))
                continue;
            for (QString sql : c.sql)
                QVERIFY2(fx.exec(sql.replace(QStringLiteral("%ID"), QString::number(id++))), c.name);
        }
        QList<TableFieldInfo> fields = fx.catalogue().TableFields();
        fields[fx.index(QStringLiteral("num_sampletype")) - 1].LinkTable = QStringLiteral("lt_type");
        fields[fx.index(QStringLiteral("num_container")) - 1].LinkTable = QStringLiteral("lt_container");
        FieldCatalogue catalogue(fx.env());
        catalogue.setFields(fields);

        const qint64 inStock =
            fx.rows(QStringLiteral("select count(*) from sample_info where ") + InStock).value(0).value(0).toLongLong();
        const QStringList names = {QStringLiteral("num_sampletype"), QStringLiteral("num_container"),
                                   QStringLiteral("num_age"), QStringLiteral("chr_hospital"),
                                   QStringLiteral("chr_disease")};
        for (const QString& firstName : names)
            for (const QString& secondName : names) {
                if (firstName == secondName)
                    continue;
                const TableFieldInfo& f1 = catalogue.field(fx.index(firstName));
                const TableFieldInfo& f2 = catalogue.field(fx.index(secondName));
                SelectionState loaded;
                QVERIFY(loadFirstItems(loaded, catalogue, f1.ShowName).loaded);
                QVERIFY(loadSecondItems(loaded, catalogue, f2.ShowName).loaded);
                checkDistinctLabels(loaded);

                // What this test finds in each group and cell: counts by a GROUP BY, and the samples by id.
                QList<ValueInfo> groups;
                for (const GroupInfo& g : std::as_const(loaded.FirstItems))
                    groups << g.Value;
                const Entries firstEntries(fx, f1, groups);
                const Entries secondEntries(fx, f2, loaded.SecondItems);
                const qsizetype width = loaded.SecondItemCount();
                QList<qint64> totals(groups.size());
                QList<qint64> cells(groups.size() * width);
                const QString pair = firstName + QStringLiteral(" x ") + secondName;
                const auto entriesOf = [&](const QVariantList& row, qsizetype column, QString* problem) {
                    const StoredValue v1 = storedValue(engine, countsById(f1), row, column);
                    const StoredValue v2 = storedValue(engine, countsById(f2), row, column);
                    const QList<qsizetype> g = firstEntries.holding(v1);
                    const QList<qsizetype> j = secondEntries.holding(v2);
                    if (g.size() != 1 || j.size() != 1) {
                        *problem = QStringLiteral("%1: %2 / %3 in %4 and %5 entries")
                                       .arg(pair, describe(v1), describe(v2))
                                       .arg(g.size())
                                       .arg(j.size());
                        return qsizetype(-1);
                    }
                    return g.first() * width + j.first();
                };
                QString problem;
                const QString columns =
                    groupColumns(engine, f1.FieldName) + QStringLiteral(", ") + groupColumns(engine, f2.FieldName);
                for (const QVariantList& row : fx.rows(QStringLiteral("select %1, count(*) from sample_info where %2 "
                                                                      "group by %1")
                                                           .arg(columns, InStock))) {
                    const qsizetype cell = entriesOf(row, 0, &problem);
                    QVERIFY2(cell >= 0, qPrintable(problem));
                    totals[cell / width] += row.last().toLongLong();
                    cells[cell] += row.last().toLongLong();
                }
                QList<QSet<qint64>> samples(cells.size());
                for (const QVariantList& row :
                     fx.rows(QStringLiteral("select num_id, %1 from sample_info where %2").arg(columns, InStock))) {
                    const qsizetype cell = entriesOf(row, 1, &problem);
                    QVERIFY2(cell >= 0, qPrintable(problem));
                    samples[cell].insert(row.first().toLongLong());
                }

                for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                    const QString what = pair + (method == CountMethod::Grouped ? QStringLiteral(" (grouped)")
                                                                                : QStringLiteral(" (statements)"));
                    SelectionState state = loaded;
                    RecordingView view;
                    view.secondText = f2.ShowName;
                    fx.env().setCountMethod(method);
                    StatisticsRun(state, catalogue, fx.env(), view).run(RunCommand::Report);
                    QVERIFY2(view.calls.contains(QStringLiteral("report")), qPrintable(what));
                    QCOMPARE(view.notices.size(), 1);
                    QVERIFY2(view.notices.first().startsWith(QStringLiteral("4 ")), qPrintable(view.notices.first()));
                    QCOMPARE(state.GrandTotal, inStock);
                    for (qsizetype g = 0; g < state.FirstItems.size(); ++g) {
                        const GroupInfo& group = state.FirstItems.at(g);
                        QVERIFY2(group.Total == totals.at(g),
                                 qPrintable(QStringLiteral("%1: group %2 counts %3, the GROUP BY %4")
                                                .arg(what, group.Value.Text)
                                                .arg(group.Total)
                                                .arg(totals.at(g))));
                        for (qsizetype j = 0; j < group.Items.size(); ++j)
                            QVERIFY2(group.Items.at(j).Count == cells.at(g * width + j),
                                     qPrintable(QStringLiteral("%1: cell %2 / %3 counts %4, the GROUP BY %5")
                                                    .arg(what, group.Value.Text, group.Items.at(j).Value.Text)
                                                    .arg(group.Items.at(j).Count)
                                                    .arg(cells.at(g * width + j))));
                    }
                    checkResultRows(fx, state, cells, what);
                    checkSelfCheck(fx, catalogue, state, what);
                    if (method == CountMethod::Statements)
                        checkSampleLists(fx, catalogue, state, samples, what);
                }
                fx.env().setCountMethod(CountMethod::Statements);
            }

        // Undecodable text shows as the suite's code page reads it, or with U+FFFD where nothing reads it.
        if (engine == DbDriver::Sqlite) {
            SelectionState hospitals;
            QVERIFY(loadFirstItems(hospitals, catalogue, QStringLiteral("来源医院")).loaded);
            QStringList texts;
            for (const GroupInfo& g : std::as_const(hospitals.FirstItems))
                texts << g.Value.Text;
            QVERIFY2(texts.contains(QStringLiteral("你好")) && texts.contains(QStringLiteral("A\uFFFDB")) &&
                         texts.contains(QStringLiteral("------ \"------\"")),
                     qPrintable(texts.join(QLatin1Char('|'))));
        }

        // The load says which lookup rows it left out, naming them; the engine picks which row of key 3 comes first.
        bool namedDropped = false;
        for (const QString& line : fx.root().logMessages(QStringLiteral("zks_frmstat11004-gGetFirstItemsInfo()")))
            namedDropped |=
                line.contains(QLatin1String("key 3 again (Whole blood")) && line.contains(QLatin1String("No key"));
        QVERIFY2(namedDropped, qPrintable(fx.root()
                                              .logMessages(QStringLiteral("zks_frmstat11004-gGetFirstItemsInfo()"))
                                              .join(QLatin1Char('\n'))));
    }

private:
    // Labels of one level never look alike, so that no two entries merge anywhere they are shown.
    static void checkDistinctLabels(const SelectionState& state)
    {
        QSet<QString> first;
        for (const GroupInfo& g : state.FirstItems)
            first.insert(lookAlike(g.Value.Text));
        QCOMPARE(first.size(), state.FirstItemCount());
        QSet<QString> second;
        for (const ValueInfo& v : state.SecondItems)
            second.insert(lookAlike(v.Text));
        QCOMPARE(second.size(), state.SecondItemCount());
    }

    // The rows of temp_11004, read back here apart from the program: every label pair once, with the
    // count the GROUP BY finds, and every cell that counts samples has its row.
    static void checkResultRows(const EngineFixture& fx, const SelectionState& state, const QList<qint64>& cells,
                                const QString& what)
    {
        QHash<QPair<QString, QString>, qint64> written;
        const QString sql =
            QStringLiteral("select %1, %2, num_storagenum from temp_11004 where chr_hostname = 'lab-pc'")
                .arg(hexOf(fx.driver(), QStringLiteral("chr_group")), hexOf(fx.driver(), QStringLiteral("chr_name")));
        for (const QVariantList& row : fx.rows(sql)) {
            const QPair<QString, QString> labels{QString::fromUtf8(QByteArray::fromHex(row.at(0).toByteArray())),
                                                 QString::fromUtf8(QByteArray::fromHex(row.at(1).toByteArray()))};
            QVERIFY2(!written.contains(labels), qPrintable(what + QStringLiteral(": twice ") + labels.first));
            written.insert(labels, row.at(2).toLongLong());
        }
        const qsizetype width = state.SecondItemCount();
        for (qsizetype g = 0; g < state.FirstItems.size(); ++g)
            for (qsizetype j = 0; j < width; ++j) {
                const QPair<QString, QString> labels{state.FirstItems.at(g).Value.Text, state.SecondItems.at(j).Text};
                if (cells.at(g * width + j) > 0 || written.contains(labels))
                    QVERIFY2(written.value(labels, -1) == cells.at(g * width + j),
                             qPrintable(QStringLiteral("%1: row %2 / %3 holds %4, the GROUP BY %5")
                                            .arg(what, labels.first, labels.second)
                                            .arg(written.value(labels, -1))
                                            .arg(cells.at(g * width + j))));
            }
    }

    // What --verify and zks_headless check: the run against their own GROUP BY, the rows read back and
    // the report's grouping of them, all as the run wrote them.
    static void checkSelfCheck(const EngineFixture& fx, const FieldCatalogue& catalogue, const SelectionState& state,
                               const QString& what)
    {
        const QStringList mismatches = headless::independentMismatches(fx.env().Conn(), catalogue, state);
        QVERIFY2(mismatches.isEmpty(), qPrintable(what + QStringLiteral(": ") + mismatches.join(QLatin1Char('\n'))));
        QList<batch::ResultRow> expected = batch::expectedRows(state, Host);
        QList<batch::ResultRow> stored = batch::storedRows(fx.env().Conn(), Host);
        const auto bySid = [](const batch::ResultRow& a, const batch::ResultRow& b) {
            return std::tie(a.groupId, a.group, a.sid) < std::tie(b.groupId, b.group, b.sid);
        };
        std::sort(expected.begin(), expected.end(), bySid);
        std::sort(stored.begin(), stored.end(), bySid);
        QVERIFY2(stored == expected, qPrintable(what + QStringLiteral(": the rows read back differ")));
        const batch::ReportRows report = batch::readReportRows(fx.root().suite().dataEnvironment(), Host);
        QVERIFY2(report.problems.isEmpty(),
                 qPrintable(what + QStringLiteral(": ") + report.problems.join(QLatin1Char('\n'))));
        QList<batch::ResultRow> reported = report.rows;
        std::sort(reported.begin(), reported.end(), bySid);
        QVERIFY2(reported == expected, qPrintable(what + QStringLiteral(": the report's rows differ")));
    }

    // Every cell lists exactly the samples this test finds in it, by id, reached as the window reaches it
    // and by its labels, as zks_export --cell and the web view name it.
    static void checkSampleLists(const EngineFixture& fx, const FieldCatalogue& catalogue, const SelectionState& state,
                                 const QList<QSet<qint64>>& samples, const QString& what)
    {
        const QStringList columns = sampleTableColumns(fx.env().Conn());
        for (qint32 g = 0; g < state.FirstItemCount(); ++g)
            for (qint32 j = 0; j < state.SecondItemCount(); ++j) {
                // As zks_export --cell and the web view are given it: the two labels as one list.
                const QString label =
                    batch::valueListText({state.FirstItems.at(g).Value.Text, state.SecondItems.at(j).Text});
                const Result<batch::NamedCell> named = batch::findCell(state, label);
                QVERIFY2(named && named->group == g && named->value == j,
                         qPrintable(QStringLiteral("%1: %2 names another cell").arg(what, label)));
                const std::optional<SampleListRequest> request =
                    sampleListRequest(state, catalogue, fx.env().Conn(), g, j);
                QVERIFY(request);
                const std::optional<SampleListQuery> query =
                    sampleListQuery(*request, columns, fx.env().Conn().backslashInLiteral());
                QVERIFY(query);
                QSet<qint64> listed;
                for (const QVariantList& row :
                     fx.rows(QStringLiteral("select num_id from sample_info where ") + query->condition))
                    listed.insert(row.first().toLongLong());
                const QSet<qint64>& expected = samples.at(g * state.SecondItemCount() + j);
                QVERIFY2(listed == expected && readAllSamples(fx.env().Conn(), *query).size() == expected.size(),
                         qPrintable(QStringLiteral("%1: %2 lists %3 samples, holds %4")
                                        .arg(what, sampleListSubject(*request))
                                        .arg(listed.size())
                                        .arg(expected.size())));
            }
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the output of moc has to be included after
// it; without that include the meta-object would be missing at link time.
QTEST_GUILESS_MAIN(TestAwkwardData)
#include "tst_awkwarddata.moc"
