#pragma once

#include "catalogue/tablefieldinfo.h"

#include <QList>
#include <QString>

namespace zks {

class DbConnection;
class Env;

/// The field catalogue of sample_info (module zksamplef): every column with its type word,
/// display name, display order and lookup table, read on the connection of its environment. Loaded
/// once per suite context; never changes after.
class FieldCatalogue final
{
public:
    explicit FieldCatalogue(Env& env) : m_env(env) {}
    Q_DISABLE_COPY_MOVE(FieldCatalogue)

    /// The environment whose connection the catalogue is read on.
    Env& env() const { return m_env; }

    /// Loads the catalogue from the suite connection unless already loaded: 0 on success or when
    /// already loaded, negative on failure (the catalogue is then empty and unloaded): MissingTable
    /// when the database has no table sample_info. Columns whose names are not plain identifiers
    /// are left out, each with a log entry.
    qint32 GetSampleInfoTableFields();
    static constexpr qint32 MissingTable = -2;
    /// Applies the user_define settings to freshly read records (called by the loader only).
    void GetTableFieldsInfoFromUserDefine();

    /// The first record (1-based index) whose show name, escaped as in SQL literals, equals text; 0 when none.
    qint32 FindFieldByShowName(const QString& text) const;
    /// The first record of the column, or nullptr when the table has none of that name.
    const TableFieldInfo* fieldNamed(const QString& column) const;
    /// The index (counted from 1) of fieldNamed(); 0 when the table has no column of that name.
    qint32 indexOfField(const QString& column) const;

    const QList<TableFieldInfo>& TableFields() const { return m_fields; }
    /// Record i, counted from 1.
    const TableFieldInfo& field(qint32 index) const { return m_fields.at(index - 1); }
    qint32 TableFieldCount() const { return static_cast<qint32>(m_fields.size()); }
    bool TableFieldsLoaded() const { return m_loaded; }
    /// The table the catalogue describes.
    static QString TableName() { return QStringLiteral("sample_info"); }

    /// Test seam: replaces the catalogue as if loaded.
    void setFields(QList<TableFieldInfo> fields);
    /// Empties the catalogue and marks it unloaded.
    void reset();

private:
    Env& m_env;
    QList<TableFieldInfo> m_fields;
    bool m_loaded = false;
};

/// What a field is to the program, worked out from its type word alone (and, for an engine's own date type, which
/// keeps its code as its word, from that code). Every layer asks here: what loads, what counts and how, what the
/// pickers offer and what takes a filter.
enum class FieldKind {
    Coded,    ///< "long" with a link table named by plain identifiers: the link table's rows, then "_Other"
    Numeric,  ///< "long" otherwise: the column's distinct numbers
    Text,     ///< "string": the column's distinct texts, blanks shown as "------"
    DateTime, ///< "date": not counted, not offered for grouping; takes a date range
    Date,     ///< an engine's own date type (its code as its word): offered like any such type, loads nothing;
              ///< takes a date range
    Fraction, ///< "float" or "double": neither counted nor offered for grouping
    Other,    ///< any other type (its code as its word): offered for grouping, loads nothing
};

FieldKind fieldKindOf(const TableFieldInfo& field);

/// True for the kinds whose values load and are counted: Coded, Numeric and Text.
bool isCounted(const TableFieldInfo& field);
/// True when the field counts by its values' Id (a number), Coded and Numeric; a Text field counts by Text.
bool countsById(const TableFieldInfo& field);
/// True for a Coded field: its values are the link table's rows and "_Other". The link names go into the
/// statements as identifiers, so a link table without a plain key column is no link table.
bool isCodedField(const TableFieldInfo& field);
/// True for a field whose condition is a date range rather than a value set.
bool isDateField(const TableFieldInfo& field);

/// The condition of a sample in stock, as every statement of the suite writes it: state 2 or 11,
/// not deleted.
inline QString inStockCondition()
{
    return QStringLiteral("(num_state = 2 or num_state = 11) and num_deleted <> 1");
}

/// The type label and type word of an ADO type code.
QString typeLabelFor(qint32 typeCode);
QString typeWordFor(qint32 typeCode);
/// The name of an ADO type code with the code, as the log names a column's type ("boolean (code 11)").
QString typeNameFor(qint32 typeCode);

} // namespace zks
