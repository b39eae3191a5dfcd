/*
 * Turns the column types that different database drivers report into one set of ADO codes. Four
 * independent mappings without shared state take a declared SQL name, a PostgreSQL OID, an ODBC
 * type code or a Qt meta type. Each returns Empty for a type it does not list, so a caller can
 * tell an unmapped type by that value.
 */
#include "platform/adotype.h"

namespace zks {

namespace AdoType {

// Reduces the declaration to a bare upper-case name and compares it whole. "nvarchar(40)" becomes
// "NVARCHAR" and gives VarWChar. What follows the parenthesis is dropped too, so "TIMESTAMP(6)
// WITH TIME ZONE" is matched as "TIMESTAMP".
int fromDeclaredType(const QString& declared)
{
    QString t = declared.trimmed().toUpper();
    const qsizetype paren = t.indexOf(QLatin1Char('('));
    // The second trim removes a space before the parenthesis: "DECIMAL (10,2)" is cut to "DECIMAL
    // " and then to "DECIMAL".
    if (paren >= 0)
        t = t.left(paren).trimmed();
    // Names must match completely, so INT8 is not taken for INT and the order of the tests does
    // not matter.
    if (t == QLatin1String("INT") || t == QLatin1String("INTEGER") || t == QLatin1String("INT4") ||
        t == QLatin1String("LONG"))
        return Integer;
    if (t == QLatin1String("SMALLINT") || t == QLatin1String("INT2"))
        return SmallInt;
    if (t == QLatin1String("TINYINT"))
        return TinyInt;
    if (t == QLatin1String("BIGINT") || t == QLatin1String("INT8"))
        return BigInt;
    if (t == QLatin1String("REAL") || t == QLatin1String("FLOAT4"))
        return Single;
    if (t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE") || t == QLatin1String("DOUBLE PRECISION") ||
        t == QLatin1String("FLOAT8"))
        return Double;
    // MONEY has no code of its own in this set and is grouped with the exact decimals.
    if (t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") || t == QLatin1String("MONEY"))
        return Numeric;
    if (t == QLatin1String("BIT") || t == QLatin1String("BOOLEAN") || t == QLatin1String("BOOL"))
        return Boolean;
    // TEXT counts as wide text like the national types, in line with what fromPostgresOid returns
    // for text.
    if (t == QLatin1String("NVARCHAR") || t == QLatin1String("NCHAR") || t == QLatin1String("NTEXT") ||
        t == QLatin1String("TEXT") || t == QLatin1String("NATIONAL VARCHAR"))
        return VarWChar;
    if (t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR") || t == QLatin1String("CHARACTER") ||
        t == QLatin1String("CHARACTER VARYING") || t == QLatin1String("BPCHAR"))
        return VarChar;
    // Types with and without a time zone share one code, so the result no longer tells them apart.
    if (t == QLatin1String("DATETIME") || t == QLatin1String("TIMESTAMP") || t == QLatin1String("SMALLDATETIME") ||
        t == QLatin1String("TIMESTAMPTZ") || t == QLatin1String("TIMESTAMP WITHOUT TIME ZONE") ||
        t == QLatin1String("TIMESTAMP WITH TIME ZONE"))
        return DbTimeStamp;
    if (t == QLatin1String("DATE"))
        return Date;
    // An empty declaration matches nothing above and also ends here.
    return Empty;
}

// PostgreSQL keeps the OIDs of its built-in types fixed, so they can be written as constants.
// Types created in a database get other numbers and fall to Empty.
int fromPostgresOid(int oid)
{
    switch (oid) {
    case 16:
        return Boolean;
    case 20:
        return BigInt;
    case 21:
        return SmallInt;
    case 23:
        return Integer;
    case 25:
        return VarWChar; // text
    case 19:
        return VarWChar; // name
    case 700:
        return Single;
    case 701:
        return Double;
    case 1042:
        return VarChar; // char(n)
    case 1043:
        return VarChar; // varchar(n)
    case 1082:
        return Date;
    case 1114:
        return DbTimeStamp;
    case 1184:
        return DbTimeStamp;
    case 1700:
        return Numeric;
    default:
        return Empty;
    }
}

// The codes stand as plain numbers with their ODBC names beside them, so this code needs no ODBC
// header.
int fromOdbcSqlType(int sqlType)
{
    switch (sqlType) {
    case 4:
        return Integer; // SQL_INTEGER
    case 5:
        return SmallInt; // SQL_SMALLINT
    case -6:
        return TinyInt; // SQL_TINYINT
    case -5:
        return BigInt; // SQL_BIGINT
    case 7:
        return Single; // SQL_REAL
    // ODBC's SQL_FLOAT is double precision, unlike SQL_REAL, so it shares its result with
    // SQL_DOUBLE.
    case 6:
        return Double; // SQL_FLOAT
    case 8:
        return Double; // SQL_DOUBLE
    case 2:
        return Numeric; // SQL_NUMERIC
    case 3:
        return Numeric; // SQL_DECIMAL
    case -7:
        return Boolean; // SQL_BIT
    case -9:
        return VarWChar; // SQL_WVARCHAR
    case -8:
        return VarWChar; // SQL_WCHAR
    case -10:
        return VarWChar; // SQL_WLONGVARCHAR
    case 12:
        return VarChar; // SQL_VARCHAR
    case 1:
        return VarChar; // SQL_CHAR
    case -1:
        return LongVarChar; // SQL_LONGVARCHAR
    // ODBC 3 numbers dates and timestamps 91 and 93, ODBC 2 numbered them 9 and 11; both forms are
    // accepted.
    case 93:
        return DbTimeStamp; // SQL_TYPE_TIMESTAMP
    case 11:
        return DbTimeStamp; // SQL_TIMESTAMP
    case 91:
        return Date; // SQL_TYPE_DATE
    case 9:
        return Date; // SQL_DATE
    default:
        return Empty;
    }
}

int fromMetaType(const QMetaType& type)
{
    // Integers are mapped by width alone: UInt gives Integer just as Int does.
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return BigInt;
    case QMetaType::Double:
        return Double;
    case QMetaType::Float:
        return Single;
    case QMetaType::Bool:
        return Boolean;
    case QMetaType::QString:
        return VarWChar;
    case QMetaType::QDate:
        return Date;
    case QMetaType::QDateTime:
        return DbTimeStamp;
    default:
        return Empty;
    }
}

} // namespace AdoType

} // namespace zks
