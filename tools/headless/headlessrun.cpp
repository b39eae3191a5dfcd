/*
 * Recounts a finished statistics run from the raw stock and compares the run's own figures, the
 * stored rows and the report's rows with one another. runStatistics() drives it: it wraps the
 * report hook, lets the batch run finish, reads the stored rows back, and collects what differs as
 * lines of text. The recount maps each stored value pair to list positions through two
 * EntryMatcher objects and adds up a matrix in memory, so it shares the entry lists with the run
 * but not its counting. Row sets are compared as sorted texts, which makes their order irrelevant
 * while repeated rows still count. Database errors travel as ZksError up to runStatistics(), which
 * turns them into a failure of the outcome.
 */
#include "headlessrun.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/numbers.h"
#include "platform/database.h"
#include "platform/zkserror.h"
#include "selection/selectionstate.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace zks::headless {
namespace {

QStringList sortedTexts(const QList<ResultRow>& rows)
{
    QStringList texts;
    texts.reserve(rows.size());
    for (const ResultRow& r : rows)
        texts << batch::rowText(r);
    std::sort(texts.begin(), texts.end());
    return texts;
}

/// Empty when both hold the same rows in any order; otherwise what differs, briefly.
QString difference(const QString& what, const QList<ResultRow>& expected, const QList<ResultRow>& actual)
{
    const QStringList e = sortedTexts(expected);
    const QStringList a = sortedTexts(actual);
    if (e == a)
        return {};
    QString text = QStringLiteral("%1: %2 rows instead of %3").arg(what).arg(a.size()).arg(e.size());
    // Runs to the longer list's end, so a surplus or missing last row is shown against "(none)".
    // With a, b, c expected and a, c read, the text says 2 rows instead of 3 and names [c] instead
    // of [b].
    for (qsizetype i = 0; i < qMax(e.size(), a.size()); ++i) {
        const QString want = i < e.size() ? e.at(i) : QStringLiteral("(none)");
        const QString got = i < a.size() ? a.at(i) : QStringLiteral("(none)");
        if (want != got) {
            text += QStringLiteral("; first difference: [%1] instead of [%2]").arg(got, want);
            break;
        }
    }
    // Done here because oneLine() later turns tabs into spaces, which would hide where one column
    // of a row ends.
    return text.replace(QLatin1Char('\t'), QLatin1Char('|'));
}

/// One field of a tab-separated line: tabs and line breaks become spaces.
QString oneLine(QString text)
{
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
        text.replace(c, QLatin1Char(' '));
    return text.simplified();
}

/// The rows of one statement read as the engine gives them (SQLite's stored bytes where they are no UTF-8).
QList<QVariantList> engineRows(DbConnection& connection, const QString& sql)
{
    StatementOutcome outcome;
    // The callback runs for the single statement and moves its outcome out, so the rows outlive
    // the call.
    connection.runEach({sql}, [&](qsizetype, StatementOutcome& out) { outcome = std::move(out); });
    if (outcome.failed())
        throw ZksError(outcome.errorNumber, outcome.errorDescription);
    return outcome.rows;
}

/// A stored number as a double, also where a driver hands a number over as its text (a decimal or
/// single-precision column through ODBC); nullopt for NULL and every value that is no number.
std::optional<double> numberOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    case QMetaType::QString:
        // Text counts as a number only if exactNumberText() accepts it; byte arrays and undecoded
        // text fall through to nullopt.
        if (const std::optional<QString> exact = exactNumberText(v))
            return exact->toDouble();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

/// One level's entries, and which of them a stored value belongs to, by the rules the lists are
/// made by, worked out here without the program's statements: entry by entry, so that a value that
/// two entries claim, or none, shows.
class EntryMatcher final
{
public:
    EntryMatcher(DbConnection& connection, const TableFieldInfo& field, QList<ValueInfo> entries)
        : m_numeric(field.TypeWord == QLatin1String("long")), m_entries(std::move(entries))
    {
        // Only a long field with a link table is coded; for other fields m_keys stays empty and no
        // query is run.
        m_coded = m_numeric && !field.LinkTable.trimmed().isEmpty();
        if (!m_coded)
            return;
        // A key is the number it stores, a text key the number it reads as; a key that is no number is
        // the key of no code.
        for (const QVariantList& row : engineRows(connection, QStringLiteral("select ") + field.LinkField +
                                                                  QStringLiteral(" from ") + field.LinkTable))
            if (const std::optional<double> key = numberOf(row.value(0)))
                m_keys.insert(*key);
    }

    /// The positions of the entries that hold the stored value.
    QList<qsizetype> entriesOf(const QVariant& stored) const
    {
        // Collects every match instead of stopping at the first, because the caller needs to tell
        // none, one and several apart.
        QList<qsizetype> out;
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (holds(m_entries.at(i), i, stored))
                out << i;
        return out;
    }

private:
    // The order of the tests matters: the special entries come first, then numbers, and what
    // follows the numeric return deals with text and blob fields only.
    bool holds(const ValueInfo& entry, qsizetype i, const QVariant& stored) const
    {
        const bool undecoded = stored.metaType() == QMetaType::fromType<UndecodedText>();
        // Kept as a flag and a plain number: GCC's optimiser takes an optional<double> here for uninitialised.
        const std::optional<double> parsed = m_numeric ? numberOf(stored) : std::nullopt;
        const bool isNumber = parsed.has_value();
        const double number = parsed.value_or(0.0);
        // The catch-all counts only as the last entry of a coded list and takes whatever has no
        // code. With keys 1 and 2, a stored 3 or NULL belongs here and a stored 2 does not. Tested
        // later, its Id of 0 would be compared as an ordinary number.
        if (m_coded && i == m_entries.size() - 1 && entry.Id == 0 && entry.Text == otherValueText())
            return !isNumber || !m_keys.contains(number);
        if (m_numeric && entry.Text == blankValueText() && entry.Stored.isEmpty())
            return stored.isNull();
        // The entry's Stored text wins over its Id: Stored "2.5" matches 2.5, while an empty
        // Stored with Id 7 matches 7.
        if (m_numeric)
            return isNumber && number == (entry.Stored.isEmpty() ? double(entry.Id) : entry.Stored.toDouble());
        // NULL, the empty string and text made up only of spaces, tabs and line breaks share the
        // blank entry; all_of is true for an empty string. Blobs and undecoded text are kept out,
        // since an empty blob would otherwise pass as blank.
        if (entry.Text == blankValueText() && entry.Stored.isEmpty()) {
            const QString text = stored.toString();
            const bool blob = stored.typeId() == QMetaType::QByteArray;
            return stored.isNull() || (!undecoded && !blob && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                       return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
                              c == QLatin1Char('\n');
                   }));
        }
        if (entry.StoredBlob)
            return stored.typeId() == QMetaType::QByteArray && stored.toByteArray() == entry.StoredBytes;
        if (!entry.StoredBytes.isEmpty())
            return undecoded && stored.value<UndecodedText>().bytes == entry.StoredBytes;
        // An exact, case-sensitive comparison; Text stands in when the entry carries no separate
        // Stored form.
        return stored.typeId() == QMetaType::QString &&
               stored.toString() == (entry.Stored.isEmpty() ? entry.Text : entry.Stored);
    }

    bool m_numeric;
    // When false, m_keys is empty and the catch-all test in holds() is skipped.
    bool m_coded = false;
    QList<ValueInfo> m_entries;
    QSet<double> m_keys;
};

QString shownValue(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<UndecodedText>())
        return QStringLiteral("x'") + QString::fromLatin1(v.value<UndecodedText>().bytes.toHex()) + QLatin1Char('\'');
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("blob x'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

} // namespace

QStringList independentMismatches(DbConnection& connection, const FieldCatalogue& catalogue,
                                  const SelectionState& state)
{
    const TableFieldInfo& first = catalogue.field(state.FirstFieldIndex);
    const TableFieldInfo& second = catalogue.field(state.SecondFieldIndex);
    // Copied in the order of state.FirstItems, so a position found by firstLevel also indexes
    // totals, cells and FirstItems.
    QList<ValueInfo> groups;
    for (const GroupInfo& g : state.FirstItems)
        groups << g.Value;
    const EntryMatcher firstLevel(connection, first, groups);
    const EntryMatcher secondLevel(connection, second, state.SecondItems);

    QList<qint64> totals(groups.size());
    // One row per group and one column per second-level entry, all starting at zero.
    QList<QList<qint64>> cells(groups.size(), QList<qint64>(state.SecondItems.size()));
    qint64 inStock = 0;
    QStringList out;
    // Groups by the raw stored values, so several result rows can land in one cell: NULL and an
    // empty string in a text field are two rows but one blank entry.
    const QString sql = QStringLiteral("select %1 as v1, %2 as v2, count(*) as n from sample_info where num_state in "
                                       "(2, 11) and num_deleted <> 1 group by %1, %2")
                            .arg(first.FieldName, second.FieldName);
    for (const QVariantList& row : engineRows(connection, sql)) {
        const QVariant v1 = row.value(0);
        const QVariant v2 = row.value(1);
        const qint64 n = row.value(2).toLongLong();
        // Added before the entries are looked up, so samples that fit no entry still count in the
        // comparison with the whole stock.
        inStock += n;
        const QList<qsizetype> g = firstLevel.entriesOf(v1);
        const QList<qsizetype> j = secondLevel.entriesOf(v2);
        // Without exactly one entry on each level there is no single cell to add to, so the pair
        // is reported and left out of the matrix.
        if (g.size() != 1 || j.size() != 1) {
            out << QStringLiteral("%1 samples with [%2]/[%3] belong to %4 and %5 listed entries")
                       .arg(n)
                       .arg(shownValue(v1), shownValue(v2))
                       .arg(g.size())
                       .arg(j.size());
            continue;
        }
        totals[g.first()] += n;
        cells[g.first()][j.first()] += n;
    }

    qint64 counted = 0;
    bool everyGroup = true;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const GroupInfo& group = state.FirstItems.at(g);
        // Groups that are not selected are not checked, and once one is skipped the grand total
        // can no longer be held against the whole stock.
        if (group.Selected != 1) {
            everyGroup = false;
            continue;
        }
        counted += group.Total;
        if (group.Total != totals.at(g))
            out << QStringLiteral("group [%1]: %2 instead of %3")
                       .arg(group.Value.Text)
                       .arg(group.Total)
                       .arg(totals.at(g));
        qint64 sum = 0;
        double shares = 0;
        // Cells are paired by position, so group.Items must follow the order of state.SecondItems;
        // the double bound keeps both indexes in range.
        for (qsizetype j = 0; j < group.Items.size() && j < cells.at(g).size(); ++j) {
            const GroupItem& item = group.Items.at(j);
            sum += item.Count;
            shares += item.Rate;
            if (item.Count != cells.at(g).at(j))
                out << QStringLiteral("cell [%1]/[%2]: %3 instead of %4")
                           .arg(group.Value.Text, item.Value.Text)
                           .arg(item.Count)
                           .arg(cells.at(g).at(j));
        }
        // Checks the run's figures against themselves, without the recount.
        if (sum != group.Total)
            out << QStringLiteral("group [%1]: cells add up to %2, total %3")
                       .arg(group.Value.Text)
                       .arg(sum)
                       .arg(group.Total);
        // Rates are fractions of 1 and may be rounded: three of 0.33333 add up to 0.99999 and
        // pass, three of 0.333 give 0.999 and are reported. An empty group has no shares to add
        // up.
        if (group.Total > 0 && qAbs(shares - 1.0) > 1e-4)
            out << QStringLiteral("group [%1]: shares add up to %2").arg(group.Value.Text).arg(shares);
    }
    if (state.GrandTotal != counted)
        out << QStringLiteral("grand total %1, group totals %2").arg(state.GrandTotal).arg(counted);
    if (everyGroup && counted != inStock)
        out << QStringLiteral("%1 samples counted of %2 in stock").arg(counted).arg(inStock);
    return out;
}

QString digest(const QList<ResultRow>& rows)
{
    // Sorting first makes equal sets give equal text. Of the 40 hex digits of the SHA-1, the first
    // 16 are kept, which is enough for comparing runs by eye.
    const QByteArray text = sortedTexts(rows).join(QLatin1Char('\n')).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(16));
}

RunOutcome runStatistics(Suite& suite, const QString& firstField, const QString& secondField, const RunHooks& hooks)
{
    RunOutcome out;
    Env& env = suite.env();
    const QString host = env.HostName();
    RunHooks checked = hooks;
    // The caller's hook runs first, then the report is read while the run is still under way. The
    // lambda refers to locals of this function, so it must not be called after the return.
    checked.onReport = [&] {
        if (hooks.onReport)
            hooks.onReport();
        out.report = batch::readReportRows(suite.dataEnvironment(), host);
    };
    // Assigns the base part only, so the report rows that the hook has already put into out
    // survive.
    static_cast<batch::RunOutcome&>(out) = batch::runStatistics(suite, firstField, secondField, checked);
    // With no report shown there is nothing to compare, and summaryLine() leaves out the stored
    // and report fields on the same condition.
    if (!out.reportShown)
        return out;

    try {
        out.stored = storedRows(env.Conn(), host);
    } catch (const ZksError& e) {
        out.failure = Failure{QStringLiteral("the rows cannot be read back"), e.numberAndDescription()};
        return out;
    }
    try {
        out.mismatches << independentMismatches(env.Conn(), suite.catalogue(), out.state);
    } catch (const ZksError& e) {
        out.failure = Failure{QStringLiteral("the independent count failed"), e.numberAndDescription()};
        return out;
    }
    // Both sets are held against the expected rows; if each equals them, they also equal each
    // other.
    for (const QString& d : {difference(QStringLiteral("stored"), out.expectedRows, out.stored),
                             difference(QStringLiteral("report"), out.expectedRows, out.report.rows)})
        if (!d.isEmpty())
            out.mismatches << d;
    out.mismatches << out.report.problems;
    QSet<QString> groups;
    for (const ResultRow& r : out.expectedRows)
        groups.insert(r.group);
    // Compared as sets of names, so neither the order nor repeats in the report's list matter.
    if (QSet<QString>(out.report.groups.cbegin(), out.report.groups.cend()) != groups)
        out.mismatches
            << QStringLiteral("report: %1 groups instead of %2").arg(out.report.groups.size()).arg(groups.size());
    return out;
}

QString summaryLine(int run, const QString& host, const QString& firstField, const QString& secondField,
                    const RunOutcome& outcome)
{
    // ok() here includes the mismatches, so a run that finished but does not agree with the
    // recount reads "failed".
    QStringList fields = {
        QStringLiteral("run=%1").arg(run),
        QStringLiteral("host=") + host,
        QStringLiteral("pair=%1,%2").arg(firstField, secondField),
        QStringLiteral("result=") + (outcome.ok()      ? QStringLiteral("ok")
                                     : outcome.stopped ? QStringLiteral("stopped")
                                                       : QStringLiteral("failed")),
        QStringLiteral("grand=%1").arg(outcome.grandTotal),
        QStringLiteral("written=%1:%2").arg(outcome.expectedRows.size()).arg(digest(outcome.expectedRows)),
    };
    if (outcome.reportShown) {
        fields << QStringLiteral("stored=%1:%2").arg(outcome.stored.size()).arg(digest(outcome.stored));
        fields << QStringLiteral("report=%1/%2:%3")
                      .arg(outcome.report.groups.size())
                      .arg(outcome.report.rows.size())
                      .arg(digest(outcome.report.rows));
    }
    // Messages, mismatches and the failure can hold free text; oneLine() keeps a tab in them from
    // starting a new field.
    for (const QString& m : outcome.messages)
        fields << QStringLiteral("message=") + oneLine(m);
    for (const QString& m : outcome.mismatches)
        fields << QStringLiteral("mismatch=") + oneLine(m);
    if (outcome.failure)
        fields << QStringLiteral("failure=") + oneLine(outcome.failure->text());
    return fields.join(QLatin1Char('\t'));
}

} // namespace zks::headless
