#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zks::demo {

enum class Dialect { Sqlite, Postgres };

/// One column of the demo sample_info: its name, its declared type in each dialect.
struct DemoColumn
{
    const char* name;
    const char* sqliteType;
    const char* pgType;
};

const QList<DemoColumn>& sampleColumns();
/// The columns of the demo sample_info that the program offers as grouping fields.
QStringList groupingColumns();

/// The CREATE TABLE statements of the demo database (sample_info, user_define, lookup tables, temp_11004).
QStringList createStatements(Dialect dialect);
/// The lookup and settings rows, as INSERT statements valid in both dialects; the lookup names in
/// the root's language (0 Chinese, 1 English).
QStringList fixedRowStatements(int langId = 0);

/// Deterministic rows of sample_info: calls sink with one value per column (a null QVariant for NULL).
/// The text values are in the root's language; the same seed gives the same rows in either.
void generateSamples(qint64 rows, quint32 seed, int langId, const std::function<void(const QVariantList&)>& sink);

} // namespace zks::demo
