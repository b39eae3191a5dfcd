/*
 * Builds the list of the sample table's columns in memory and answers questions about it. The
 * loader reads the column names and types, derives label, word and ordinal from them, lets the
 * user_define rows change names, positions and links, sorts by position, and sets m_loaded last.
 * Lookups hand out indexes counted from 1 in that sorted order, so an index is good only for the
 * list it came from. The free functions at the end keep no state: they map a type code to texts,
 * and a record's type word and link names to the kind that decides how it loads and filters.
 */
#include "catalogue/fieldcatalogue.h"

#include "catalogue/numbers.h"
#include "catalogue/sqlidentifier.h"
#include "lang/langmessages.h"
#include "platform/adotype.h"
#include "platform/database.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "services/apifunction.h"
#include "services/env.h"

#include <QSet>

#include <exception>
#include <utility>

namespace zks {
namespace {

const QString& loaderSource()
{
    static const QString source = QStringLiteral("zksamplef-GetSampleInfoTableFields()");
    return source;
}

const QString& settingsSource()
{
    static const QString source = QStringLiteral("zks_frm_sample_info-GetTableFieldsInfoFromUserDefine()");
    return source;
}

void logSettingsFailure(const SuiteLibs& libs, const QString& description)
{
    libs.log().write(1, settingsSource(), description);
}

enum class SettingKey { Key, Pos, ShowName, LinkTable, LinkField, LinkShowField, Tooltip, Unknown };

// Two names lead to LinkShowField. When a field has both with values, the row applied later wins,
// and the query orders the rows by chr_keyname.
SettingKey settingKeyOf(const QString& name)
{
    // Keys are compared exactly: a key in another case is not a setting.
    static const QList<std::pair<QString, SettingKey>> keys = {
        {QStringLiteral("_KEY_"), SettingKey::Key},
        {QStringLiteral("_POS_"), SettingKey::Pos},
        {QStringLiteral("_SHOWNAME_"), SettingKey::ShowName},
        {QStringLiteral("_LINKTABLE_"), SettingKey::LinkTable},
        {QStringLiteral("_LINKFIELD_"), SettingKey::LinkField},
        {QStringLiteral("_LINKSHOWFIELD_"), SettingKey::LinkShowField},
        {QStringLiteral("_LINKSHOWNAME_"), SettingKey::LinkShowField},
        {QStringLiteral("_TOOLTIP_"), SettingKey::Tooltip},
    };
    for (const auto& [text, key] : keys)
        if (text == name)
            return key;
    return SettingKey::Unknown;
}

QString nullValueDescription()
{
    return QStringLiteral("Invalid use of Null");
}

// The message key is built from the name with its SQL escaping, so a field shown as "code" asks
// for "samples_info.attr.code". A new show name therefore looks up another message.
QString localisedShowName(SuiteLibs& libs, const QString& name)
{
    return GetLangMsg(libs, QStringLiteral("samples_info.attr.") + GetSQLStrJR(libs, name), name);
}

/// Applies one setting value; a null value fails the step and keeps the member.
void applySetting(SuiteLibs& libs, TableFieldInfo& field, SettingKey key, const QVariant& value)
{
    // This comes before the null check because null has a meaning here: it clears SelectFlag
    // without a log line. The value is compared untrimmed with the localised flag text.
    if (key == SettingKey::Tooltip) {
        field.SelectFlag =
            !value.isNull() && value.toString() == GetLangMsg(libs, QStringLiteral("G_FLAG_SELECT"), QString());
        return;
    }
    // A null show name still has its current name localised. That is the column name, unless an
    // earlier row has already changed it.
    if (value.isNull()) {
        logSettingsFailure(libs, nullValueDescription());
        if (key == SettingKey::ShowName)
            field.ShowName = localisedShowName(libs, field.ShowName);
        return;
    }
    const QString text = trimSpaces(value.toString());
    switch (key) {
    case SettingKey::Key:
    case SettingKey::Pos: {
        // Text that is no number is handled without a log line: KeyValue drops to 0, while Pos
        // keeps what it had, normally the default position.
        const std::optional<double> number = parseDecimal(text);
        if (!number) {
            if (key == SettingKey::Key)
                field.KeyValue = 0;
            return;
        }
        // A number that does not fit 32 bits after rounding is logged, and the member keeps its
        // value.
        const std::optional<qint32> rounded = roundToInt32(*number);
        if (!rounded) {
            logSettingsFailure(libs, QStringLiteral("Overflow"));
            return;
        }
        (key == SettingKey::Key ? field.KeyValue : field.Pos) = *rounded;
        return;
    }
    case SettingKey::ShowName:
        field.ShowName = localisedShowName(libs, text);
        return;
    case SettingKey::LinkTable:
        field.LinkTable = text;
        return;
    case SettingKey::LinkField:
        field.LinkField = text;
        return;
    case SettingKey::LinkShowField:
        field.LinkShowField = text;
        return;
    // Neither case gets this far: Tooltip has returned above and applySettingsRow() drops Unknown.
    // They are listed so that the switch names every enumerator.
    case SettingKey::Tooltip:
    case SettingKey::Unknown:
        return;
    }
}

/// The link names go into statements as identifiers: a record whose link names are not plain
/// identifiers loses its link table, so its values load as plain values.
void refuseUnsafeLinkNames(const SuiteLibs& libs, TableFieldInfo& field)
{
    // The first bad name clears all three, so no partly filled link stays behind. Empty names pass
    // here; fieldKindOf() tests the table and key names again before it calls a field coded.
    for (const QString* name : {&field.LinkTable, &field.LinkField, &field.LinkShowField}) {
        if (name->isEmpty() || isPlainIdentifier(*name))
            continue;
        // The log line has to come before the clearing, since `name` points at one of the members
        // about to be emptied.
        logSettingsFailure(
            libs, QStringLiteral("Link setting of %1 refused, not a plain identifier: %2").arg(field.FieldName, *name));
        field.LinkTable.clear();
        field.LinkField.clear();
        field.LinkShowField.clear();
        return;
    }
}

// The match is exact, case included. The result only sets the two built-in flags and has no effect
// on kind, order or links.
bool isBuiltInColumn(const QString& fieldName)
{
    static const QSet<QString> names = {
        QStringLiteral("num_id"),
        QStringLiteral("num_state"),
        QStringLiteral("num_wstate"),
        QStringLiteral("num_node"),
        QStringLiteral("num_no"),
        QStringLiteral("num_instate"),
        QStringLiteral("chr_code"),
        QStringLiteral("num_inaudituserid"),
        QStringLiteral("chr_inauditmsg"),
        QStringLiteral("num_outstate"),
        QStringLiteral("num_outaudituserid"),
        QStringLiteral("chr_outauditmsg"),
        QStringLiteral("num_userid"),
        QStringLiteral("num_groupid"),
        QStringLiteral("num_deleted"),
        QStringLiteral("num_leftday"),
        QStringLiteral("dat_registerdate"),
        QStringLiteral("num_age"),
        QStringLiteral("num_inuserid"),
        QStringLiteral("num_originid"),
        QStringLiteral("chr_querypos"),
        QStringLiteral("chr_querycontainer"),
        QStringLiteral("dat_lastouttime"),
        QStringLiteral("dat_intime"),
        QStringLiteral("dat_firstintime"),
        QStringLiteral("num_lastoutuserid"),
    };
    return names.contains(fieldName);
}

/// Applies one user_define row to the record it names, if any; `recordOf` finds the record of a column.
template <typename RecordOf> void applySettingsRow(SuiteLibs& libs, RecordOf&& recordOf, const Recordset& settings)
{
    // The steps run from cheap to specific: column, key, then value. A row for an unknown column
    // or key is passed over quietly, and a read that throws costs this row alone, as the caller
    // goes on to the next.
    TableFieldInfo* field = nullptr;
    SettingKey key = SettingKey::Unknown;
    try {
        const QVariant fieldName = settings.field(QStringLiteral("chr_fieldname"));
        if (fieldName.isNull())
            return;
        field = recordOf(fieldName.toString());
        if (!field)
            return;
        const QVariant keyName = settings.field(QStringLiteral("chr_keyname"));
        if (keyName.isNull())
            return;
        key = settingKeyOf(keyName.toString());
    } catch (const ZksError& e) {
        logSettingsFailure(libs, e.description());
        return;
    }
    if (key == SettingKey::Unknown)
        return;
    // The value is read only once field and key are known, so an unreadable chr_value is logged
    // only for a setting that would have been applied.
    QVariant value;
    try {
        value = settings.field(QStringLiteral("chr_value"));
    } catch (const ZksError& e) {
        logSettingsFailure(libs, e.description());
        return;
    }
    applySetting(libs, *field, key, value);
}

void sortByPosition(QList<TableFieldInfo>& fields)
{
    // An exchange sort, not a stable one: it fixes the order of equal positions as the suite has always shown it.
    const qsizetype count = fields.size();
    // Take A at 30, B at 30 and C at 10: the first pass swaps A with C, giving C, B, A. A stable
    // sort would give C, A, B and so change the order users see.
    for (qsizetype j = 0; j < count; ++j) {
        for (qsizetype k = j; k < count; ++k)
            if (fields.at(k).Pos < fields.at(j).Pos)
                fields.swapItemsAt(j, k);
        // After pass j the slot j is final, because later passes touch only higher slots. This
        // ordinal replaces the one the loader gave by column order.
        fields[j].Ordinal = static_cast<qint32>(j + 1);
    }
}

} // namespace

qint32 FieldCatalogue::GetSampleInfoTableFields()
{
    // Only a successful load sets m_loaded, so a call after a failure queries the database again.
    if (m_loaded)
        return 0;
    Recordset columns;
    try {
        // Only the column names and types of the result are used, not the row's values, so a table
        // without rows serves as well.
        columns.open(QStringLiteral("select top 1 * from ") + TableName(), m_env.Conn(), Recordset::adOpenStatic,
                     Recordset::adLockReadOnly, -1);
        m_fields.clear();
        for (int i = 0; i < columns.fieldCount(); ++i) {
            TableFieldInfo field;
            field.FieldName = columns.fieldName(i);
            field.TypeCode = columns.fieldType(i);
            // Column names go into statements as identifiers, like the link names of user_define.
            if (!isPlainIdentifier(field.FieldName)) {
                m_env.WriteLog(1, loaderSource(),
                               QStringLiteral("Column of %1 left out, not a plain identifier: %2")
                                   .arg(TableName(), field.FieldName));
                continue;
            }
            m_fields.append(field);
        }
        columns.close();
        // Numbering waits until the refused columns are gone, so they leave no gap: when the
        // second of three is left out, the third gets ordinal 2.
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            TableFieldInfo& field = m_fields[i];
            field.TypeLabel = typeLabelFor(field.TypeCode);
            field.TypeWord = typeWordFor(field.TypeCode);
            field.Ordinal = static_cast<qint32>(i + 1);
        }
        // The settings come before the sort because they supply the positions it sorts by, and
        // their defaults rest on the list still being in column order.
        GetTableFieldsInfoFromUserDefine();
        sortByPosition(m_fields);
        m_loaded = true;
        return 0;
    } catch (const ZksError& e) {
        // The exception may come when the list is already partly filled. Emptying it keeps callers
        // from seeing columns without settings or final order.
        columns.close();
        m_fields.clear();
        // A suite without the sample table is not an error worth a log line; the caller reports it.
        if (e.number() == ErrorNumber::TableNotFound)
            return MissingTable;
        m_env.WriteLog(1, loaderSource(), e.description());
    } catch (const std::exception& e) {
        columns.close();
        m_fields.clear();
        m_env.WriteLog(1, loaderSource(), QString::fromUtf8(e.what()));
    }
    // Both handlers end here once they have logged. The value differs from MissingTable, so a
    // caller can tell a missing table from any other failure.
    return -1;
}

void FieldCatalogue::GetTableFieldsInfoFromUserDefine()
{
    SuiteLibs& libs = m_env.libs();
    for (qsizetype r = 0; r < m_fields.size(); ++r) {
        TableFieldInfo& field = m_fields[r];
        // Steps of ten leave room between neighbours: the third column starts at 30, and a _POS_
        // of 15 moves it between the first at 10 and the second at 20.
        field.Pos = static_cast<qint32>(10 * (r + 1));
        // The plain column name stands as the show name. It is localised only when a _SHOWNAME_
        // row exists for the column.
        field.ShowName = field.FieldName;
        field.LinkTable.clear();
        field.LinkField.clear();
        field.LinkShowField.clear();
    }
    Recordset settings;
    // A negative result leaves every field with the defaults set above and ends the step, so the
    // loader still succeeds without settings.
    if (RsOpen(m_env, settings,
               QStringLiteral("select * from user_define where chr_tablename = '") + TableName() +
                   QStringLiteral("'order by chr_fieldname,chr_keyname")) < 0)
        return;
    for (;;) {
        // A failure of eof() or moveNext() ends the loop but keeps the settings applied so far.
        // Going on after a failed moveNext() could read the same row again without end.
        try {
            if (settings.eof())
                break;
        } catch (const ZksError& e) {
            logSettingsFailure(libs, e.description());
            break;
        }
        applySettingsRow(
            libs,
            [this](const QString& column) {
                // The pointer leads into m_fields and stays good during the loop because nothing
                // adds or removes records while the rows are applied.
                const qint32 index = indexOfField(column);
                return index == 0 ? nullptr : &m_fields[index - 1];
            },
            settings);
        try {
            settings.moveNext();
        } catch (const ZksError& e) {
            logSettingsFailure(libs, e.description());
            break;
        }
    }
    settings.close();
    // The link check waits for the last row, since the table, key and show names of one link
    // arrive in separate rows.
    for (TableFieldInfo& field : m_fields) {
        refuseUnsafeLinkNames(libs, field);
        if (isBuiltInColumn(field.FieldName)) {
            field.BuiltInFlag1 = 1;
            field.BuiltInFlag2 = 1;
        }
    }
}

// The caller must pass the name already escaped: a field shown as "owner's" is found by
// "owner''s". Where two fields share a show name, the first in display order is returned.
qint32 FieldCatalogue::FindFieldByShowName(const QString& text) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (GetSQLStrJR(m_env.libs(), m_fields.at(i).ShowName) == text)
            return static_cast<qint32>(i + 1);
    return 0;
}

// The pointer leads into the catalogue's own list, so it must not be kept across setFields(),
// reset() or a new load.
const TableFieldInfo* FieldCatalogue::fieldNamed(const QString& column) const
{
    const qint32 index = indexOfField(column);
    return index == 0 ? nullptr : &field(index);
}

qint32 FieldCatalogue::indexOfField(const QString& column) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).FieldName == column)
            return static_cast<qint32>(i + 1);
    return 0;
}

FieldKind fieldKindOf(const TableFieldInfo& field)
{
    const QString& word = field.TypeWord;
    if (word == QLatin1String("long")) {
        // Both names are tested here as well because setFields() takes records that never went
        // through refuseUnsafeLinkNames(). A "long" field that fails the test counts as plain
        // numbers.
        const bool linked = !field.LinkTable.trimmed().isEmpty() && isPlainIdentifier(field.LinkTable) &&
                            isPlainIdentifier(field.LinkField);
        return linked ? FieldKind::Coded : FieldKind::Numeric;
    }
    if (word == QLatin1String("string"))
        return FieldKind::Text;
    if (word == QLatin1String("date"))
        return FieldKind::DateTime;
    if (word == QLatin1String("float") || word == QLatin1String("double"))
        return FieldKind::Fraction;
    // The type word table gives an engine's own date type (PostgreSQL's date) no word, but it holds dates.
    if (field.TypeCode == AdoType::Date)
        return FieldKind::Date;
    return FieldKind::Other;
}

bool isCounted(const TableFieldInfo& field)
{
    const FieldKind kind = fieldKindOf(field);
    return kind == FieldKind::Coded || kind == FieldKind::Numeric || kind == FieldKind::Text;
}

bool countsById(const TableFieldInfo& field)
{
    const FieldKind kind = fieldKindOf(field);
    return kind == FieldKind::Coded || kind == FieldKind::Numeric;
}

bool isCodedField(const TableFieldInfo& field)
{
    return fieldKindOf(field) == FieldKind::Coded;
}

bool isDateField(const TableFieldInfo& field)
{
    const FieldKind kind = fieldKindOf(field);
    return kind == FieldKind::DateTime || kind == FieldKind::Date;
}

// The records are taken as they are, with no sorting, numbering or settings. A later
// GetSampleInfoTableFields() returns 0 without a query.
void FieldCatalogue::setFields(QList<TableFieldInfo> fields)
{
    m_fields = std::move(fields);
    m_loaded = true;
}

void FieldCatalogue::reset()
{
    m_fields.clear();
    m_loaded = false;
}

// A known code gives its label inside double quotes, any other code the bare number: 4 gives
// "dbLong" with the quotes, 11 gives 11.
QString typeLabelFor(qint32 typeCode)
{
    const char* label = nullptr;
    switch (typeCode) {
    case 4:
        label = "dbLong";
        break;
    case 10:
        label = "dbText";
        break;
    case 7:
        label = "dbDouble";
        break;
    case 8:
        label = "dbDate";
        break;
    case 3:
        label = "dbInteger";
        break;
    case 202:
        label = "adVarWChar";
        break;
    case 21:
        label = "dbFloat";
        break;
    case 135:
        label = "adDBTimeStamp";
        break;
    case 17:
        label = "adUnsignedTinyInt";
        break;
    case 5:
        label = "adDouble";
        break;
    default:
        return QString::number(typeCode);
    }
    return QLatin1Char('"') + QLatin1String(label) + QLatin1Char('"');
}

QString typeWordFor(qint32 typeCode)
{
    // The suite's own table: every other type keeps its code as its word, is offered by the pickers and loads
    // nothing (with a log line that names the field and its type).
    switch (typeCode) {
    // Single has the word "long" too, so such a column is Coded or Numeric to fieldKindOf(), not
    // Fraction.
    case AdoType::Integer:
    case AdoType::Single:
    case AdoType::TinyInt:
        return QStringLiteral("long");
    case 10:
    case AdoType::VarWChar:
        return QStringLiteral("string");
    case AdoType::Double:
    case 7:
        return QStringLiteral("double");
    case 8:
    case AdoType::DbTimeStamp:
        return QStringLiteral("date");
    case 21:
        return QStringLiteral("float");
    // Code 11 gets the word "11", which matches none of the words fieldKindOf() tests, so the
    // field ends as Other.
    default:
        return QString::number(typeCode);
    }
}

// This describes the database type and not the word the program works with: Single reads "real"
// here, though its word is "long".
QString typeNameFor(qint32 typeCode)
{
    const char* name = nullptr;
    switch (typeCode) {
    case AdoType::SmallInt:
        name = "smallint";
        break;
    case AdoType::Integer:
        name = "integer";
        break;
    case AdoType::Single:
        name = "real";
        break;
    case AdoType::Double:
        name = "double precision";
        break;
    case AdoType::Boolean:
        name = "boolean";
        break;
    case AdoType::TinyInt:
        name = "tinyint";
        break;
    case AdoType::BigInt:
        name = "bigint";
        break;
    case AdoType::Numeric:
        name = "numeric";
        break;
    case AdoType::Date:
        name = "date";
        break;
    case AdoType::DbTimeStamp:
        name = "timestamp";
        break;
    case AdoType::VarChar:
        name = "varchar";
        break;
    case AdoType::LongVarChar:
        name = "long varchar";
        break;
    case AdoType::VarWChar:
        name = "nvarchar";
        break;
    case AdoType::LongVarWChar:
        name = "long nvarchar";
        break;
    case AdoType::Empty:
        name = "not known";
        break;
    default:
        return QStringLiteral("code %1").arg(typeCode);
    }
    return QStringLiteral("%1 (code %2)").arg(QLatin1String(name)).arg(typeCode);
}

} // namespace zks
