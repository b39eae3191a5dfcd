#pragma once

#include <QList>
#include <QString>

namespace zks {

/// One column of sample_info as the field catalogue describes it.
struct TableFieldInfo
{
    QString FieldName;     ///< column name as the database reports it; used verbatim in SQL
    qint32 TypeCode = 0;   ///< ADO data-type code of the column
    QString TypeLabel;     ///< type label, e.g. "\"dbLong\"" (with its quotes)
    QString TypeWord;      ///< "long", "string", "float", "double", "date" or the decimal type code
    QString ShowName;      ///< localised name shown to users
    qint32 Pos = 0;        ///< display-order key, ascending
    QString LinkTable;     ///< lookup table of coded values; empty for plain values
    QString LinkField;     ///< key column of LinkTable
    QString LinkShowField; ///< readable-name column of LinkTable
    qint32 KeyValue = 0;
    qint32 SelectFlag = 0;
    qint32 Ordinal = 0; ///< 1-based place in the sorted catalogue
    qint32 BuiltInFlag1 = 0;
    qint32 BuiltInFlag2 = 0;
};

} // namespace zks
