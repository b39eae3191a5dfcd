#include "selection/valueloading.h"

#include "catalogue/numbers.h"
#include "catalogue/sqlidentifier.h"
#include "lang/langmessages.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "selection/colourgrid.h"
#include "selection/distinctlabels.h"
#include "selection/valuetext.h"
#include "services/apifunction.h"
#include "services/env.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace zks {
namespace {

void logFailure(const SuiteLibs& libs, const QString& source, const QString& message)
{
    libs.log().write(1, source, message);
}

/// A number's entry by its exact decimal form (exactNumberText()): a 32-bit whole number by its Id, any
/// other number by its exact form, so that no two stored numbers share an entry.
ValueInfo entryOfNumber(const QString& exact)
{
    ValueInfo value;
    bool whole = false;
    value.Id = exact.toInt(&whole);
    if (!whole) {
        value.Stored = exact;
        value.Id = roundToInt32(exact.toDouble()).value_or(0);
    }
    value.Text = exact;
    return value;
}

/// A numeric field's entry for a stored number that is not NULL.
ValueInfo numericEntry(const QVariant& stored)
{
    const std::optional<QString> exact = exactNumberText(stored);
    if (exact)
        return entryOfNumber(*exact);
    bool number = false;
    stored.toDouble(&number);
    if (number)
        throw ZksError(ErrorNumber::Overflow, QStringLiteral("Overflow"));
    throw ZksError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
}

/// A stored text value as the lists show it before cleaning: the code page's reading of bytes that are
/// not UTF-8 when it reads them all, else UTF-8 with U+FFFD for what cannot be read.
QString textOfBytes(const SuiteLibs& libs, const QByteArray& bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    const QString decoded = libs.codePage().decode(bytes);
    if (!decoded.contains(QChar(QChar::ReplacementCharacter)))
        return decoded;
    return QString::fromUtf8(bytes);
}

/// Link names reach the statement as identifiers: a link table whose names are not plain identifiers is no link
/// table (fieldKindOf()), and its field loads its numbers. The log says which setting was refused.
void logRefusedLink(const SuiteLibs& libs, const TableFieldInfo& field, const QString& source)
{
    for (const QString& name : {field.LinkTable, field.LinkField}) {
        if (!isPlainIdentifier(name)) {
            logFailure(
                libs, source,
                QStringLiteral("Link setting of %1 refused, not a plain identifier: %2").arg(field.FieldName, name));
            return;
        }
    }
}

/// Reads the rows of one value statement into a list, stopping or going on at a failure as the rules say.
class ValueReader final
{
public:
    ValueReader(Env& env, const TableFieldInfo& field, FieldKind kind, const ValueLoadRules& rules)
        : m_libs(env.libs()), m_connection(env.Conn()), m_field(field), m_kind(kind), m_rules(rules)
    {
    }

    QList<ValueInfo> read();
    /// True when a guarded step failed: the values read are then not the field's values.
    bool failed() const { return m_failed; }
    /// What a failure of the load concerns: the field, and the row being read ("field num_project of
    /// project_info, key 'x'").
    QString where() const;

private:
    /// Runs one step; under guarded rules a failure is logged and reported as false, otherwise it propagates.
    template <typename Step> bool step(Step&& run)
    {
        if (!m_rules.guardEachStep) {
            run();
            return true;
        }
        try {
            run();
            return true;
        } catch (const std::exception& e) {
            logFailure(m_libs, m_rules.source, where() + QStringLiteral(": ") + asZksError(e).numberAndDescription());
        }
        m_failed = true;
        return false;
    }

    void readRows();
    /// A text field's values through the engine's own reading, which gives SQLite's stored bytes
    /// where they are not UTF-8: the lists then hold what the statements can find again.
    void readTexts();
    void readRow(const Recordset& rows);
    /// A coded field's entry of one link table row; nullopt for a row that gives no entry of its own.
    std::optional<ValueInfo> codedEntry(const Recordset& rows);
    void readText(const QVariant& stored);
    /// One log line for the rows of the link table that give no entry of their own.
    void logDroppedRows() const;
    /// The text shown for a stored value that is not blank; its stored form as a suffix shows it when
    /// cleaning leaves nothing.
    static QString shownText(const ValueInfo& value);

    const SuiteLibs& m_libs;
    DbConnection& m_connection;
    const TableFieldInfo& m_field;
    FieldKind m_kind;
    const ValueLoadRules& m_rules;
    QList<ValueInfo> m_values;
    qint32 m_blankEntry = -1; ///< position of the blank entry, -1 while none is listed
    QStringList m_blankForms;
    QSet<QString> m_keys; ///< the exact forms of the keys listed
    QStringList m_droppedRows;
    QString m_rowKey; ///< the key or value of the row being read; null between rows
    bool m_failed = false;
};

QList<ValueInfo> ValueReader::read()
{
    if (m_kind == FieldKind::Text)
        readTexts();
    else
        readRows();
    if (m_kind == FieldKind::Text && m_blankEntry >= 0)
        m_values[m_blankEntry].BlankForms = m_blankForms;
    if (m_kind == FieldKind::Coded) {
        logDroppedRows();
        ValueInfo other{0, otherValueText(), 0, {}};
        QStringList keys;
        for (const ValueInfo& v : std::as_const(m_values))
            keys << (v.Stored.isEmpty() ? QString::number(v.Id) : v.Stored);
        other.ListedKeys = keys;
        m_values.append(other);
    }
    giveDistinctLabels(m_values, m_kind == FieldKind::Coded ? LabelSuffix::Code : LabelSuffix::Stored);
    return m_values;
}

QString ValueReader::where() const
{
    QString text = QStringLiteral("field ") + m_field.FieldName;
    if (m_kind == FieldKind::Coded)
        text += QStringLiteral(" of ") + m_field.LinkTable;
    if (!m_rowKey.isNull())
        text += (m_kind == FieldKind::Coded ? QStringLiteral(", key '") : QStringLiteral(", value '")) + m_rowKey +
                QLatin1Char('\'');
    return text;
}

void ValueReader::readRows()
{
    Recordset rows;
    if (step([&] {
            rows.open(valueStatement(m_field, m_kind, m_rules.scope, m_rules.filterCondition), m_connection);
        })) {
        for (;;) {
            bool atEnd = true;
            if (!step([&] { atEnd = rows.eof(); }) || atEnd)
                break;
            readRow(rows);
            if (!step([&] { rows.moveNext(); }))
                break;
        }
    }
    rows.close();
}

void ValueReader::readTexts()
{
    StatementOutcome outcome;
    if (!step([&] {
            m_connection.runEach({valueStatement(m_field, m_kind, m_rules.scope, m_rules.filterCondition)},
                                 [&](qsizetype, StatementOutcome& out) { outcome = std::move(out); });
            if (outcome.failed())
                throw ZksError(outcome.errorNumber, outcome.errorDescription);
        }))
        return;
    for (const QVariantList& row : std::as_const(outcome.rows))
        readText(row.value(0));
}

std::optional<ValueInfo> ValueReader::codedEntry(const Recordset& rows)
{
    QVariant key;
    if (!step([&] { key = rows.field(m_field.LinkField); }))
        return ValueInfo{};
    QVariant name;
    step([&] { name = rows.field(m_field.LinkShowField); });
    const QString text = name.isNull() ? QStringLiteral(" ") : labelText(name.toString());
    if (key.isNull()) {
        // Its samples could not be told from those of no code: they stay in "_Other".
        m_droppedRows << QStringLiteral("a row without key (%1)").arg(text);
        return std::nullopt;
    }
    // A key is compared as the number it stores, never rounded: 9.5 is not 10, and a text key
    // ("03") is the number it reads as. A key that is no number names no code of the column.
    const std::optional<QString> exact = exactNumberText(key);
    if (!exact) {
        m_droppedRows << QStringLiteral("key '%1' is no number (%2)").arg(key.toString(), text);
        return std::nullopt;
    }
    if (m_keys.contains(*exact)) {
        // The first row of a key names it; a second would count the same samples again.
        m_droppedRows << QStringLiteral("key %1 again (%2)").arg(*exact, text);
        return std::nullopt;
    }
    m_keys.insert(*exact);
    ValueInfo value = entryOfNumber(*exact);
    value.Text = text;
    return value;
}

void ValueReader::readRow(const Recordset& rows)
{
    ValueInfo value;
    switch (m_kind) {
    case FieldKind::Coded: {
        const std::optional<ValueInfo> entry = codedEntry(rows);
        if (!entry)
            return;
        value = *entry;
        break;
    }
    case FieldKind::Numeric:
        step([&] {
            const QVariant stored = rows.field(QStringLiteral("num_did"));
            if (stored.isNull()) {
                // NULL is an entry of its own, apart from a real 0.
                value.Text = blankValueText();
                return;
            }
            m_rowKey = stored.toString();
            value = numericEntry(stored);
            m_rowKey = QString();
        });
        break;
    case FieldKind::Text:
    case FieldKind::DateTime:
    case FieldKind::Date:
    case FieldKind::Fraction:
    case FieldKind::Other:
        return;
    }
    m_values.append(value);
}

void ValueReader::readText(const QVariant& stored)
{
    ValueInfo value;
    const bool undecoded = stored.metaType() == QMetaType::fromType<UndecodedText>();
    const bool blob = stored.typeId() == QMetaType::QByteArray;
    if (!undecoded && !blob && isBlankStoredText(stored)) {
        // Every blank form is one entry, which counts them all.
        if (!stored.isNull() && !m_blankForms.contains(stored.toString()))
            m_blankForms << stored.toString();
        if (m_blankEntry >= 0)
            return;
        m_blankEntry = static_cast<qint32>(m_values.size());
        value.Text = blankValueText();
    } else if (undecoded || blob) {
        // A BLOB in a text column equals no text, however it reads: an entry of its own.
        value.StoredBytes = undecoded ? stored.value<UndecodedText>().bytes : stored.toByteArray();
        value.StoredBlob = blob;
        value.Stored = textOfBytes(m_libs, value.StoredBytes);
        value.Text = shownText(value);
    } else {
        value.Stored = stored.toString();
        value.Text = shownText(value);
    }
    value.Id = static_cast<qint32>(m_values.size() + 1);
    m_values.append(value);
}

void ValueReader::logDroppedRows() const
{
    if (m_droppedRows.isEmpty())
        return;
    logFailure(m_libs, m_rules.source,
               QStringLiteral("%1.%2: rows left out, the first row of a key names it: %3")
                   .arg(m_field.LinkTable, m_field.LinkField, m_droppedRows.join(QStringLiteral("; "))));
}

QString ValueReader::shownText(const ValueInfo& value)
{
    // Every load shows a value alike, so the start-up lists and a picker's reload agree.
    const QString cleaned = labelText(valueShownText(value.Stored));
    return cleaned.isEmpty() ? visibleStoredForm(value) : cleaned;
}

/// The rows of a link table in key order. A key held by several rows is named by the first: the rows of
/// one key come by name (a row without one last), so that every engine names it alike whatever order it
/// keeps them in.
QString codedValueStatement(const TableFieldInfo& field)
{
    QString order = field.LinkField;
    if (isPlainIdentifier(field.LinkShowField))
        order += QStringLiteral(", case when ") + field.LinkShowField + QStringLiteral(" is null then 1 else 0 end, ") +
                 field.LinkShowField;
    return QStringLiteral("select * from ") + field.LinkTable + QStringLiteral(" order by ") + order;
}

LoadReply committedFirstLevel(SelectionState& state, const FieldValues& read)
{
    LoadReply reply;
    reply.loaded = true;
    state.FirstFieldIndex = read.fieldIndex;
    // Its stored values, whatever grain the level had before.
    state.FirstGrain = {};
    state.FirstItems.clear();
    for (const ValueInfo& value : read.values) {
        GroupInfo group;
        group.Value = value;
        group.Selected = 1;
        state.FirstItems.append(group);
    }
    state.SelectedGroupCount = state.FirstItemCount();
    return reply;
}

} // namespace

bool isBlankStoredText(const QVariant& value)
{
    if (value.isNull())
        return true;
    const QString text = value.toString();
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
}

QString valueStatement(const TableFieldInfo& field, FieldKind kind, SampleScope scope, const QString& filterCondition)
{
    const bool inStock = scope == SampleScope::InStock;
    // Without filters the statements stay as the other programs of the suite send them.
    const QString where = filterCondition.isEmpty()
                              ? QString()
                              : (inStock ? QStringLiteral(" and ") : QStringLiteral(" where ")) + filterCondition;
    switch (kind) {
    case FieldKind::Coded:
        return codedValueStatement(field);
    case FieldKind::Numeric:
        return QStringLiteral("select distinct(") + field.FieldName +
               (inStock
                    ? QStringLiteral(")as num_did from sample_info where ") + inStockCondition() + where +
                          QStringLiteral("  order by  num_did")
                    : QStringLiteral(")as num_did from sample_info") + where + QStringLiteral("  order by  num_did"));
    case FieldKind::Text:
        return QStringLiteral("select distinct(") + field.FieldName +
               (inStock ? QStringLiteral(")as chr_dname from sample_info   where ") + inStockCondition() + where +
                              QStringLiteral(" order by  chr_dname")
                        : QStringLiteral(")as chr_dname from sample_info") + where +
                              QStringLiteral("  order by  chr_dname"));
    case FieldKind::DateTime:
    case FieldKind::Date:
    case FieldKind::Fraction:
    case FieldKind::Other:
        break;
    }
    return {};
}

ValueLoadRules startUpGroupRules()
{
    return {QStringLiteral("zks_frmstat11004-GetGroupInfo()"), SampleScope::InStock, false};
}

ValueLoadRules firstItemsRules()
{
    return {QStringLiteral("zks_frmstat11004-gGetFirstItemsInfo()"), SampleScope::All, false};
}

ValueLoadRules secondItemsRules()
{
    return {QStringLiteral("zks_frmstat11004-OptMode_Click()"), SampleScope::All, true};
}

FieldValues readFieldValues(const FieldCatalogue& catalogue, const QString& pickerText, const ValueLoadRules& rules)
{
    FieldValues result;
    result.fieldIndex = catalogue.FindFieldByShowName(pickerText);
    if (result.fieldIndex == 0) {
        result.outcome = FieldValues::FieldNotFound;
        return result;
    }
    TableFieldInfo field = catalogue.field(result.fieldIndex);
    const FieldKind kind = fieldKindOf(field);
    if (!isCounted(field)) {
        logFailure(catalogue.env().libs(), rules.source,
                   QStringLiteral("field %1 (%2) is not counted: its type %3 is neither a number nor a text")
                       .arg(field.FieldName, field.ShowName, typeNameFor(field.TypeCode)));
        result.outcome = FieldValues::UnsupportedType;
        return result;
    }
    if (kind == FieldKind::Numeric && !field.LinkTable.trimmed().isEmpty())
        logRefusedLink(catalogue.env().libs(), field, rules.source);
    ValueReader reader(catalogue.env(), field, kind, rules);
    try {
        result.values = reader.read();
        result.outcome = reader.failed() ? FieldValues::Failed : FieldValues::Loaded;
        if (reader.failed())
            result.values.clear();
    } catch (const std::exception& e) {
        logFailure(catalogue.env().libs(), rules.source,
                   reader.where() + QStringLiteral(": ") + asZksError(e).numberAndDescription());
        result.outcome = FieldValues::Failed;
        result.values.clear();
    }
    return result;
}

namespace {

/// The rules with the filters' condition.
ValueLoadRules filtered(ValueLoadRules rules, const QString& filterCondition)
{
    rules.filterCondition = filterCondition;
    return rules;
}

} // namespace

LoadReply loadStartUpGroups(SelectionState& state, const FieldCatalogue& catalogue, const QString& firstPickerText,
                            const QString& filterCondition)
{
    const FieldValues read =
        readFieldValues(catalogue, firstPickerText, filtered(startUpGroupRules(), filterCondition));
    LoadReply reply;
    switch (read.outcome) {
    case FieldValues::Loaded:
        return committedFirstLevel(state, read);
    case FieldValues::FieldNotFound:
        reply.messages << QStringLiteral("Please Select the First Item!");
        reply.focusPicker = true;
        break;
    case FieldValues::UnsupportedType:
        reply.messages << QStringLiteral("The type of field :") + catalogue.field(read.fieldIndex).TypeWord +
                              QStringLiteral(" no support!");
        break;
    case FieldValues::Failed:
        break;
    }
    return reply;
}

QString pickerRefusal(SuiteLibs& libs, FieldValues::Outcome outcome, const QString& pickerText)
{
    const char* key = nullptr;
    switch (outcome) {
    case FieldValues::FieldNotFound:
        key = "FieldNotFound";
        break;
    case FieldValues::UnsupportedType:
        key = "FieldTypeUnsupported";
        break;
    case FieldValues::Failed:
        key = "FieldLoadFailed";
        break;
    case FieldValues::Loaded:
        return {};
    }
    QString text = GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), QString());
    text.replace(QStringLiteral("%1"), pickerText);
    return text;
}

LoadReply loadFirstItems(SelectionState& state, const FieldCatalogue& catalogue, const QString& firstPickerText,
                         const QString& filterCondition)
{
    const FieldValues read = readFieldValues(catalogue, firstPickerText, filtered(firstItemsRules(), filterCondition));
    if (read.outcome == FieldValues::Loaded)
        return committedFirstLevel(state, read);
    LoadReply reply;
    reply.focusPicker = read.outcome == FieldValues::FieldNotFound;
    if (!firstPickerText.isEmpty())
        reply.refusal = pickerRefusal(catalogue.env().libs(), read.outcome, firstPickerText);
    return reply;
}

LoadReply loadSecondItems(SelectionState& state, const FieldCatalogue& catalogue, const QString& secondPickerText,
                          const QString& filterCondition)
{
    const FieldValues read =
        readFieldValues(catalogue, secondPickerText, filtered(secondItemsRules(), filterCondition));
    LoadReply reply;
    if (read.outcome != FieldValues::Loaded) {
        reply.focusPicker = read.outcome == FieldValues::FieldNotFound;
        if (!secondPickerText.isEmpty())
            reply.refusal = pickerRefusal(catalogue.env().libs(), read.outcome, secondPickerText);
        return reply;
    }
    state.SecondFieldIndex = read.fieldIndex;
    state.SecondGrain = {};
    state.SecondItems = read.values;
    const QList<qint32> colours = defaultColours(state.SecondItemCount());
    for (qsizetype i = 0; i < state.SecondItems.size(); ++i)
        state.SecondItems[i].Color = colours.at(i);
    reply.loaded = true;
    return reply;
}

} // namespace zks
