#pragma once

#include "platform/database.h"
#include "platform/result.h"
#include "platform/settingkeys.h"

#include <QString>

/// Builds complete suite roots with a demo biobank database: used by zks_mkroot, the tests and
/// the benchmark, so that all three meet the same schema and data.
namespace zks::demo {

struct RootOptions
{
    QString root;                       ///< folder to create (may exist)
    qint64 rows = 2000;                 ///< rows of sample_info
    quint32 seed = 11004;               ///< the same seed gives the same data
    DbDriver driver = DbDriver::Sqlite; ///< where the database lives
    QString pgConnInfo; ///< libpq conninfo of the PostgreSQL database (driver postgresql; driver odbc: the
                        ///< database behind the data source, filled when given)
    QString odbcDsn = QStringLiteral("zksamples"); ///< data source name (driver odbc; the database must exist)
    QString codePage = settings::fallbackText(settings::CodePage);
    int langId = 0;               ///< 0 Chinese, 1 English
    bool createDatabase = true;   ///< false: write only the files (odbc roots reach an existing source)
    bool compositeIndexes = true; ///< composite indexes of the field pairs the demo is counted by
};

/// What createSuiteRoot() left as it found it.
struct RootMade
{
    QString keptLogin; ///< the credentials file and its user, when it named another user than the run's; else empty
};

/// Creates the root's folders, settings, credentials (mode 0600), icon, language files and database. In a folder
/// that is a root already, the credentials stay when they name another user than the run would write (a login
/// the site set), and so do the module's settings (etc/zks_11004.ini).
Result<RootMade> createSuiteRoot(const RootOptions& options);

/// Finds what createSuiteRoot() would replace: the root's settings when the folder is a suite root already, its
/// SQLite file when it exists, or the rows of sample_info in the PostgreSQL database. Gives a description of it,
/// empty when nothing would be replaced; fails when the database cannot be asked.
Result<QString> findReplacedData(const RootOptions& options);

/// Creates (replacing) the demo tables and rows in an SQLite file.
Result<void> createSqliteDatabase(const QString& file, qint64 rows, quint32 seed, bool compositeIndexes,
                                  int langId = 0);
/// Creates (replacing) the demo tables and rows in a PostgreSQL database.
Result<void> createPostgresDatabase(const QString& connInfo, qint64 rows, quint32 seed, bool compositeIndexes,
                                    int langId = 0);

/// The index statements the demo database carries (for the README and the benchmark).
QStringList indexStatements(bool compositeIndexes);

/// Parses a libpq conninfo ("host=... port=... dbname=... user=... password=...") into keys.
QString connInfoValue(const QString& connInfo, const QString& key);

/// The text of a data file shipped with the program (language files), as UTF-8.
QByteArray shippedFile(const QString& name);

} // namespace zks::demo
