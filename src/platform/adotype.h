#pragma once

#include <QMetaType>
#include <QString>

namespace zks {

/// ADO data-type codes of the columns the program can meet.
namespace AdoType {
constexpr int SmallInt = 2, Integer = 3, Single = 4, Double = 5, Boolean = 11, TinyInt = 17, BigInt = 20, Numeric = 131,
              Date = 133, DbTimeStamp = 135, VarChar = 200, LongVarChar = 201, VarWChar = 202, LongVarWChar = 203,
              Empty = 0;
/// Maps a declared SQL column type ("NVARCHAR(40)", "INTEGER", ...) to its ADO code.
int fromDeclaredType(const QString& declared);
/// Maps a PostgreSQL type OID to its ADO code.
int fromPostgresOid(int oid);
/// Maps an ODBC SQL type code to its ADO code.
int fromOdbcSqlType(int sqlType);
/// The code of the Qt type a driver gives a column whose own type it does not name (expressions, aggregates).
int fromMetaType(const QMetaType& type);
} // namespace AdoType

} // namespace zks
