#include "selection/valueloading.h"

#include "catalogue/numbers.h"
#include "catalogue/sqlidentifier.h"
#include "lang/langmessages.h"
#include "platform/database.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "selection/colourgrid.h"
#include "selection/valuetext.h"
#include "services/apifunction.h"
#include "services/env.h"

#include <QHash>

#include <algorithm>
#include <exception>

namespace zks {
namespace {

void logFailure(const SuiteLibs& libs, const QString& source, const QString& message)
{
    libs.log().write(1, source, message);
}

/// A stored key or number as a 32-bit integer, rounded half to even; 0 for NULL.
qint32 keyFromValue(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok) {
        const std::optional<double> parsed = parseDecimal(value.toString().trimmed());
        if (!parsed)
            throw ZksError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
        number = *parsed;
    }
    const std::optional<qint32> key = roundToInt32(number);
    if (!key)
        throw ZksError(ErrorNumber::Overflow, QStringLiteral("Overflow"));
    return *key;
}

/// Link names reach the statement as identifiers; settings that are not plain identifiers are refused.
bool linkNamesAreSafe(const SuiteLibs& libs, const TableFieldInfo& field, const QString& source)
{
    for (const QString& name : {field.LinkTable, field.LinkField}) {
        if (!name.isEmpty() && !isPlainIdentifier(name)) {
            logFailure(
                libs, source,
                QStringLiteral("Link setting of %1 refused, not a plain identifier: %2").arg(field.FieldName, name));
            return false;
        }
    }
    return true;
}

/// Reads the rows of one value statement into a list, stopping or going on at a failure as the rules say.
class ValueReader final
{
public:
    ValueReader(Env& env, const TableFieldInfo& field, FieldKind kind, const ValueLoadRules& rules)
        : m_libs(env.libs()), m_connection(env.Conn()), m_field(field), m_kind(kind), m_rules(rules)
    {
    }

    QList<ValueInfo> read()
    {
        Recordset rows;
        if (step([&] { rows.open(valueStatement(m_field, m_kind, m_rules.filter), m_connection); })) {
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
        if (m_kind == FieldKind::Text)
            showCollidingTextsAsStored();
        if (m_kind == FieldKind::Coded)
            m_values.append(ValueInfo{0, otherValueText(), 0, {}});
        return m_values;
    }

    /// True when a guarded step failed: the values read are then not the field's values.
    bool failed() const { return m_failed; }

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
        } catch (const ZksError& e) {
            logFailure(m_libs, m_rules.source, e.numberAndDescription());
        } catch (const std::exception& e) {
            logFailure(m_libs, m_rules.source, QString::fromUtf8(e.what()));
        }
        m_failed = true;
        return false;
    }

    void readRow(const Recordset& rows)
    {
        ValueInfo value;
        switch (m_kind) {
        case FieldKind::Coded:
            step([&] { value.Id = keyFromValue(rows.field(m_field.LinkField)); });
            step([&] {
                const QVariant name = rows.field(m_field.LinkShowField);
                value.Text = name.isNull() ? QStringLiteral(" ") : name.toString();
            });
            break;
        case FieldKind::Numeric:
            step([&] {
                const QVariant stored = rows.field(QStringLiteral("num_did"));
                // NULL is an entry of its own, apart from a real 0.
                value.Id = keyFromValue(stored);
                value.Text = stored.isNull() ? blankValueText() : QString::number(value.Id);
            });
            break;
        case FieldKind::Text: {
            QVariant stored;
            if (!step([&] { stored = rows.field(QStringLiteral("chr_dname")); }))
                break;
            if (isBlankStoredText(stored)) {
                // Every blank form is one entry, which counts them all.
                if (m_blankListed)
                    return;
                m_blankListed = true;
                value.Text = blankValueText();
            } else {
                value.Stored = stored.toString();
                value.Text = shownText(value.Stored);
            }
            value.Id = static_cast<qint32>(m_values.size() + 1);
            break;
        }
        case FieldKind::Other:
            return;
        }
        m_values.append(value);
    }

    /// Values that cleaning makes look alike (" A", "A" and "A ") are shown as stored: the lists,
    /// the report's groups and the chart's labels must tell them apart.
    void showCollidingTextsAsStored()
    {
        QHash<QString, int> uses;
        for (const ValueInfo& v : std::as_const(m_values))
            ++uses[v.Text];
        for (ValueInfo& v : m_values)
            if (!v.Stored.isEmpty() && uses.value(v.Text) > 1)
                v.Text = v.Stored;
    }

    /// The text shown for a stored value that is not blank; the stored text itself when cleaning leaves nothing.
    QString shownText(const QString& stored) const
    {
        // Every load shows a value alike, so the start-up lists and a picker's reload agree.
        const QString cleaned = valueShownText(stored);
        return cleaned.isEmpty() ? stored : cleaned;
    }

    const SuiteLibs& m_libs;
    DbConnection& m_connection;
    const TableFieldInfo& m_field;
    FieldKind m_kind;
    const ValueLoadRules& m_rules;
    QList<ValueInfo> m_values;
    bool m_blankListed = false;
    bool m_failed = false;
};

LoadReply committedFirstLevel(SelectionState& state, const FieldValues& read)
{
    LoadReply reply;
    reply.status = 0;
    reply.loaded = true;
    state.FirstFieldIndex = read.fieldIndex;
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

FieldKind fieldKindOf(const TableFieldInfo& field)
{
    if (field.TypeWord == QLatin1String("long"))
        return field.LinkTable.trimmed().isEmpty() ? FieldKind::Numeric : FieldKind::Coded;
    if (field.TypeWord == QLatin1String("string"))
        return FieldKind::Text;
    return FieldKind::Other;
}

QString valueStatement(const TableFieldInfo& field, FieldKind kind, StockFilter filter)
{
    const bool inStock = filter == StockFilter::InStock;
    switch (kind) {
    case FieldKind::Coded:
        return QStringLiteral("select * from ") + field.LinkTable + QStringLiteral(" order by ") + field.LinkField;
    case FieldKind::Numeric:
        return QStringLiteral("select distinct(") + field.FieldName +
               (inStock ? QStringLiteral(")as num_did from sample_info where ") + inStockCondition() +
                              QStringLiteral("  order by  num_did")
                        : QStringLiteral(")as num_did from sample_info  order by  num_did"));
    case FieldKind::Text:
        return QStringLiteral("select distinct(") + field.FieldName +
               (inStock ? QStringLiteral(")as chr_dname from sample_info   where ") + inStockCondition() +
                              QStringLiteral(" order by  chr_dname")
                        : QStringLiteral(")as chr_dname from sample_info  order by  chr_dname"));
    case FieldKind::Other:
        break;
    }
    return {};
}

ValueLoadRules startUpGroupRules()
{
    return {QStringLiteral("zks_frmstat11004-GetGroupInfo()"), StockFilter::InStock, false};
}

ValueLoadRules firstItemsRules()
{
    return {QStringLiteral("zks_frmstat11004-gGetFirstItemsInfo()"), StockFilter::None, false};
}

ValueLoadRules secondItemsRules()
{
    return {QStringLiteral("zks_frmstat11004-OptMode_Click()"), StockFilter::None, true};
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
    FieldKind kind = fieldKindOf(field);
    if (kind == FieldKind::Other) {
        result.outcome = FieldValues::UnsupportedType;
        return result;
    }
    if (kind == FieldKind::Coded && !linkNamesAreSafe(catalogue.env().libs(), field, rules.source))
        kind = FieldKind::Numeric;
    try {
        ValueReader reader(catalogue.env(), field, kind, rules);
        result.values = reader.read();
        result.outcome = reader.failed() ? FieldValues::Failed : FieldValues::Loaded;
        if (reader.failed())
            result.values.clear();
    } catch (const ZksError& e) {
        logFailure(catalogue.env().libs(), rules.source, e.numberAndDescription());
        result.outcome = FieldValues::Failed;
        result.values.clear();
    } catch (const std::exception& e) {
        logFailure(catalogue.env().libs(), rules.source, QString::fromUtf8(e.what()));
        result.outcome = FieldValues::Failed;
        result.values.clear();
    }
    return result;
}

LoadReply loadStartUpGroups(SelectionState& state, const FieldCatalogue& catalogue, const QString& firstPickerText)
{
    const FieldValues read = readFieldValues(catalogue, firstPickerText, startUpGroupRules());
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

LoadReply loadFirstItems(SelectionState& state, const FieldCatalogue& catalogue, const QString& firstPickerText)
{
    const FieldValues read = readFieldValues(catalogue, firstPickerText, firstItemsRules());
    if (read.outcome == FieldValues::Loaded)
        return committedFirstLevel(state, read);
    LoadReply reply;
    reply.focusPicker = read.outcome == FieldValues::FieldNotFound;
    if (!firstPickerText.isEmpty())
        reply.refusal = pickerRefusal(catalogue.env().libs(), read.outcome, firstPickerText);
    return reply;
}

LoadReply loadSecondItems(SelectionState& state, const FieldCatalogue& catalogue, const QString& secondPickerText)
{
    const FieldValues read = readFieldValues(catalogue, secondPickerText, secondItemsRules());
    LoadReply reply;
    if (read.outcome != FieldValues::Loaded) {
        reply.focusPicker = read.outcome == FieldValues::FieldNotFound;
        if (!secondPickerText.isEmpty())
            reply.refusal = pickerRefusal(catalogue.env().libs(), read.outcome, secondPickerText);
        return reply;
    }
    state.SecondFieldIndex = read.fieldIndex;
    state.SecondItems = read.values;
    const QList<qint32> colours = defaultColours(state.SecondItemCount());
    for (qsizetype i = 0; i < state.SecondItems.size(); ++i)
        state.SecondItems[i].Color = colours.at(i);
    reply.status = 0;
    reply.loaded = true;
    return reply;
}

} // namespace zks
