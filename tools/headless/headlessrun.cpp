#include "headlessrun.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/countqueries.h"
#include "engine/resulttable.h"
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "platform/database.h"
#include "platform/suitelibs.h"
#include "platform/uiservices.h"
#include "platform/zkserror.h"
#include "report/dataenvironment.h"
#include "report/shapecommand.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/startup.h"
#include "suite/suite.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zks::headless {
namespace {

const QStringList& resultColumns()
{
    static const QStringList columns = {
        QStringLiteral("chr_hostname"), QStringLiteral("num_groupid"), QStringLiteral("num_sid"),
        QStringLiteral("chr_group"),    QStringLiteral("chr_name"),    QStringLiteral("num_storagenum"),
        QStringLiteral("num_rate"),
    };
    return columns;
}

/// A row from column values in the order of resultColumns(); a value of another type fails the conversion.
ResultRow rowFrom(const std::function<QVariant(const QString&)>& value)
{
    const auto integer = [&](const QString& column) {
        bool ok = false;
        const qint32 n = value(column).toInt(&ok);
        if (!ok)
            throw ZksError(ErrorNumber::TypeMismatch, column + QStringLiteral(" is not an integer"));
        return n;
    };
    ResultRow row;
    row.host = value(QStringLiteral("chr_hostname")).toString();
    row.groupId = integer(QStringLiteral("num_groupid"));
    row.sid = integer(QStringLiteral("num_sid"));
    row.group = value(QStringLiteral("chr_group")).toString();
    row.name = value(QStringLiteral("chr_name")).toString();
    row.count = integer(QStringLiteral("num_storagenum"));
    bool ok = false;
    row.rate = static_cast<float>(value(QStringLiteral("num_rate")).toDouble(&ok));
    if (!ok)
        throw ZksError(ErrorNumber::TypeMismatch, QStringLiteral("num_rate is not a number"));
    return row;
}

QString rowText(const ResultRow& r)
{
    return QStringList{r.host, QString::number(r.groupId), QString::number(r.sid), r.group,
                       r.name, QString::number(r.count),   rateLiteral(r.rate)}
        .join(QLatin1Char('\t'));
}

QStringList sortedTexts(const QList<ResultRow>& rows)
{
    QStringList texts;
    texts.reserve(rows.size());
    for (const ResultRow& r : rows)
        texts << rowText(r);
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
    for (qsizetype i = 0; i < qMax(e.size(), a.size()); ++i) {
        const QString want = i < e.size() ? e.at(i) : QStringLiteral("(none)");
        const QString got = i < a.size() ? a.at(i) : QStringLiteral("(none)");
        if (want != got) {
            text += QStringLiteral("; first difference: [%1] instead of [%2]").arg(got, want);
            break;
        }
    }
    return text.replace(QLatin1Char('\t'), QLatin1Char('|'));
}

/// One field of a tab-separated line: tabs and line breaks become spaces.
QString oneLine(QString text)
{
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
        text.replace(c, QLatin1Char(' '));
    return text.simplified();
}

void printMessage(const QString& text)
{
    std::fprintf(stderr, "%s: message: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

/// Message boxes of the start-up, echoed to standard error.
class EchoedMessages final : public MessageBoxService
{
public:
    void information(const QString& text) override { printMessage(text); }
};

/// One level's entries, and which of them a stored value belongs to, by the rules the lists are
/// made by, worked out here without the program's statements.
class EntryMatcher final
{
public:
    EntryMatcher(DbConnection& connection, const TableFieldInfo& field, QList<ValueInfo> entries)
        : m_numeric(field.TypeWord == QLatin1String("long")), m_entries(std::move(entries))
    {
        m_coded = m_numeric && !field.LinkTable.trimmed().isEmpty();
        if (!m_coded)
            return;
        Recordset rs;
        rs.open(QStringLiteral("select ") + field.LinkField + QStringLiteral(" from ") + field.LinkTable, connection);
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant key = rs.field(field.LinkField);
            if (!key.isNull())
                m_keys.insert(key.toLongLong());
        }
        rs.close();
    }

    /// The position of the first entry that holds the stored value, -1 when none does.
    qsizetype entryOf(const QVariant& stored) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (holds(m_entries.at(i), stored))
                return i;
        return -1;
    }

private:
    bool holds(const ValueInfo& entry, const QVariant& stored) const
    {
        if (m_coded && entry.Id == 0 && entry.Text == otherValueText())
            return stored.isNull() || !m_keys.contains(stored.toLongLong());
        if (m_numeric && !m_coded && entry.Text == blankValueText())
            return stored.isNull();
        if (m_numeric)
            return !stored.isNull() && stored.toLongLong() == entry.Id;
        if (entry.Text == blankValueText() && entry.Stored.isEmpty()) {
            const QString text = stored.toString();
            return stored.isNull() || std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                       return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
                              c == QLatin1Char('\n');
                   });
        }
        return !stored.isNull() && stored.toString() == (entry.Stored.isEmpty() ? entry.Text : entry.Stored);
    }

    bool m_numeric;
    bool m_coded = false;
    QList<ValueInfo> m_entries;
    QSet<qlonglong> m_keys;
};

/// Every count of the run against one GROUP BY over the same stock; the differences, empty when all agree.
QStringList independentMismatches(DbConnection& connection, const FieldCatalogue& catalogue,
                                  const SelectionState& state)
{
    const TableFieldInfo& first = catalogue.field(state.FirstFieldIndex);
    const TableFieldInfo& second = catalogue.field(state.SecondFieldIndex);
    QList<ValueInfo> groups;
    for (const GroupInfo& g : state.FirstItems)
        groups << g.Value;
    const EntryMatcher firstLevel(connection, first, groups);
    const EntryMatcher secondLevel(connection, second, state.SecondItems);

    QList<qint64> totals(groups.size());
    QList<QList<qint64>> cells(groups.size(), QList<qint64>(state.SecondItems.size()));
    qint64 inStock = 0;
    QStringList out;
    Recordset rs;
    rs.open(QStringLiteral("select %1 as v1, %2 as v2, count(*) as n from sample_info where num_state in (2, 11) "
                           "and num_deleted <> 1 group by %1, %2")
                .arg(first.FieldName, second.FieldName),
            connection);
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant v1 = rs.field(QStringLiteral("v1"));
        const QVariant v2 = rs.field(QStringLiteral("v2"));
        const qint64 n = rs.field(QStringLiteral("n")).toLongLong();
        inStock += n;
        const qsizetype g = firstLevel.entryOf(v1);
        const qsizetype j = secondLevel.entryOf(v2);
        if (g < 0 || j < 0) {
            out << QStringLiteral("%1 samples with [%2]/[%3] belong to no listed entry")
                       .arg(n)
                       .arg(v1.toString(), v2.toString());
            continue;
        }
        totals[g] += n;
        cells[g][j] += n;
    }
    rs.close();

    qint64 counted = 0;
    bool everyGroup = true;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const GroupInfo& group = state.FirstItems.at(g);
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
        if (sum != group.Total)
            out << QStringLiteral("group [%1]: cells add up to %2, total %3")
                       .arg(group.Value.Text)
                       .arg(sum)
                       .arg(group.Total);
        if (group.Total > 0 && qAbs(shares - 1.0) > 1e-4)
            out << QStringLiteral("group [%1]: shares add up to %2").arg(group.Value.Text).arg(shares);
    }
    if (state.GrandTotal != counted)
        out << QStringLiteral("grand total %1, group totals %2").arg(state.GrandTotal).arg(counted);
    if (everyGroup && counted != inStock)
        out << QStringLiteral("%1 samples counted of %2 in stock").arg(counted).arg(inStock);
    return out;
}

} // namespace

QList<ResultRow> expectedRows(const SelectionState& state, const QString& host)
{
    QList<ResultRow> rows;
    for (const GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        const qsizetype cells = qMin<qsizetype>(group.ItemCount, group.Items.size());
        for (qsizetype j = 0; j < cells; ++j) {
            const GroupItem& item = group.Items.at(j);
            if (isResultRowSkipped(group, item))
                continue;
            rows << ResultRow{host,       group.Value.Id, static_cast<qint32>(j + 1), group.Value.Text, item.Value.Text,
                              item.Count, item.Rate};
        }
    }
    return rows;
}

QList<ResultRow> storedRows(DbConnection& connection, const QString& host)
{
    Recordset rs;
    rs.open(QStringLiteral("select ") + resultColumns().join(QStringLiteral(", ")) +
                QStringLiteral(" from temp_11004 where chr_hostname = '") +
                sqlLiteralText(host, connection.backslashInLiteral()) + QStringLiteral("'"),
            connection);
    QList<ResultRow> rows;
    while (!rs.eof()) {
        rows << rowFrom([&](const QString& column) { return rs.field(column); });
        rs.moveNext();
    }
    rs.close();
    return rows;
}

ReportRows readReportRows(DataEnvironment& data, const QString& host)
{
    DataCommand& command = data.command(QStringLiteral("temp_tj"));
    command.setCommandText(buildStatisticsShapeText(host, data.cnTjPrint().backslashInLiteral()));
    ReportRows out;
    try {
        const ShapedRecordset& recordset = command.recordset();
        QSet<QString> seen;
        for (const ParentRow& parent : recordset.rows) {
            const QString group = parent.fields.value(QStringLiteral("chr_group")).toString();
            if (seen.contains(group))
                out.problems << QStringLiteral("group %1 twice").arg(group);
            seen.insert(group);
            out.groups << group;
            qint32 lastSid = std::numeric_limits<qint32>::min();
            for (const DataRow& child : parent.children) {
                const ResultRow row = rowFrom([&](const QString& column) { return child.value(column); });
                if (row.group != group)
                    out.problems << QStringLiteral("row of group %1 under group %2").arg(row.group, group);
                if (row.sid <= lastSid)
                    out.problems
                        << QStringLiteral("group %1: num_sid %2 after %3").arg(group).arg(row.sid).arg(lastSid);
                lastSid = row.sid;
                out.rows << row;
            }
        }
    } catch (...) {
        command.closeRecordset();
        throw;
    }
    command.closeRecordset();
    return out;
}

QString digest(const QList<ResultRow>& rows)
{
    const QByteArray text = sortedTexts(rows).join(QLatin1Char('\n')).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(16));
}

void HeadlessView::processEvents()
{
    if (onEvents)
        onEvents(label);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void HeadlessView::showMessage(const QString& text)
{
    messages << text;
    if (echo)
        printMessage(text);
}

void HeadlessView::showReport()
{
    if (onReport)
        onReport();
    reportShown = true;
}

RunOutcome runStatistics(Suite& suite, const QString& firstField, const QString& secondField, const RunHooks& hooks)
{
    RunOutcome out;
    Env& env = suite.env();
    const FieldCatalogue& catalogue = suite.catalogue();
    const QString host = env.HostName();

    for (const QString& field : {firstField, secondField}) {
        if (catalogue.FindFieldByShowName(field) != 0)
            continue;
        out.failure = QStringLiteral("unknown field: %1 is the display name of no column of sample_info").arg(field);
        env.WriteLog(1, QStringLiteral("zks_headless-runStatistics"), out.failure);
        return out;
    }

    SelectionState state;
    const LoadReply first = loadFirstItems(state, catalogue, firstField);
    const LoadReply second = first.status == 0 ? loadSecondItems(state, catalogue, secondField) : LoadReply{};
    for (const QString& m : first.messages + second.messages) {
        out.messages << m;
        if (hooks.echoMessages)
            printMessage(m);
    }
    if (first.status != 0 || second.status != 0) {
        out.failure = QStringLiteral("the values of %1 cannot be loaded (see the log)")
                          .arg(first.status != 0 ? firstField : secondField);
        return out;
    }
    out.loaded = true;

    if (hooks.chooseGroups) {
        out.failure = hooks.chooseGroups(state);
        if (!out.failure.isEmpty())
            return out;
    }
    if (hooks.beforeRun)
        hooks.beforeRun();
    HeadlessView view;
    view.secondText = secondField;
    view.echo = hooks.echoMessages;
    int passesAtCounted = 0;
    view.onEvents = [&](const QString& label) {
        if (hooks.onEvents)
            hooks.onEvents(label);
        // The counting moves ProgressPos on by one per statement from 2, the writing from there. The
        // first pass at the end of the counting comes with its last statement, the second once the
        // counting has returned and before the first row is written.
        if (hooks.afterCounting && state.ProgressTotal > 0 && state.ProgressPos == 2 + countStatementsOfRun(state) &&
            ++passesAtCounted == 2)
            hooks.afterCounting();
    };
    view.onReport = [&] { out.report = readReportRows(suite.dataEnvironment(), host); };
    StatisticsRun run(state, catalogue, env, view, hooks.session);
    run.run(RunCommand::Report);
    out.stopped = run.stopped();

    out.messages << view.messages;
    out.reportShown = view.reportShown;
    out.grandTotal = state.GrandTotal;
    out.written = expectedRows(state, host);
    out.state = state;
    if (!out.reportShown)
        return out;

    try {
        out.stored = storedRows(env.Conn(), host);
    } catch (const ZksError& e) {
        out.failure = QStringLiteral("the rows cannot be read back: ") + e.numberAndDescription();
        return out;
    }
    try {
        out.mismatches << independentMismatches(env.Conn(), catalogue, state);
    } catch (const ZksError& e) {
        out.failure = QStringLiteral("the independent count failed: ") + e.numberAndDescription();
        return out;
    }
    for (const QString& d : {difference(QStringLiteral("stored"), out.written, out.stored),
                             difference(QStringLiteral("report"), out.written, out.report.rows)})
        if (!d.isEmpty())
            out.mismatches << d;
    out.mismatches << out.report.problems;
    QSet<QString> groups;
    for (const ResultRow& r : out.written)
        groups.insert(r.group);
    if (QSet<QString>(out.report.groups.cbegin(), out.report.groups.cend()) != groups)
        out.mismatches
            << QStringLiteral("report: %1 groups instead of %2").arg(out.report.groups.size()).arg(groups.size());
    return out;
}

StartUp startUp(Suite& suite, qint32 langId, QString* failure)
{
    EchoedMessages messages;
    StartUpPlan plan;
    plan.langId = langId;
    const StartUpReply reply = zks::startUp(suite, messages, plan);
    switch (reply.status) {
    case StartUpStatus::Ready:
        break;
    case StartUpStatus::EnvFailed:
        if (failure)
            *failure = QString(reply.envMessage).replace(QLatin1Char('\n'), QStringLiteral(": "));
        return StartUp::EnvFailed;
    case StartUpStatus::AlreadyRunning:
    case StartUpStatus::UserRefused:
        if (failure)
            *failure = QStringLiteral("the user-rights service knows no user");
        return StartUp::UserRefused;
    }
    if (reply.catalogueStatus < 0) {
        if (failure)
            *failure = reply.catalogueStatus == FieldCatalogue::MissingTable
                           ? QStringLiteral("the database has no table sample_info")
                           : QStringLiteral("the field catalogue of sample_info cannot be read (see the log)");
        return StartUp::CatalogueFailed;
    }
    return StartUp::Ready;
}

void shutDown(Suite& suite)
{
    zks::shutDown(suite, std::nullopt);
}

QString summaryLine(int run, const QString& host, const QString& firstField, const QString& secondField,
                    const RunOutcome& outcome)
{
    QStringList fields = {
        QStringLiteral("run=%1").arg(run),
        QStringLiteral("host=") + host,
        QStringLiteral("pair=%1,%2").arg(firstField, secondField),
        QStringLiteral("result=") + (outcome.ok()      ? QStringLiteral("ok")
                                     : outcome.stopped ? QStringLiteral("stopped")
                                                       : QStringLiteral("failed")),
        QStringLiteral("grand=%1").arg(outcome.grandTotal),
        QStringLiteral("written=%1:%2").arg(outcome.written.size()).arg(digest(outcome.written)),
    };
    if (outcome.reportShown) {
        fields << QStringLiteral("stored=%1:%2").arg(outcome.stored.size()).arg(digest(outcome.stored));
        fields << QStringLiteral("report=%1/%2:%3")
                      .arg(outcome.report.groups.size())
                      .arg(outcome.report.rows.size())
                      .arg(digest(outcome.report.rows));
    }
    for (const QString& m : outcome.messages)
        fields << QStringLiteral("message=") + oneLine(m);
    for (const QString& m : outcome.mismatches)
        fields << QStringLiteral("mismatch=") + oneLine(m);
    if (!outcome.failure.isEmpty())
        fields << QStringLiteral("failure=") + oneLine(outcome.failure);
    return fields.join(QLatin1Char('\t'));
}

} // namespace zks::headless
