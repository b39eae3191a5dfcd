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

/// The CREATE TABLE statements of the demo database (sample_info, user_define, lookup tables, temp_11004).
QStringList createStatements(Dialect dialect);
/// The lookup and settings rows, as INSERT statements valid in both dialects.
QStringList fixedRowStatements();

/// Deterministic rows of sample_info: calls sink with one value per column (a null QVariant for NULL).
void generateSamples(qint64 rows, quint32 seed, const std::function<void(const QVariantList&)>& sink);

} // namespace zks::demo
