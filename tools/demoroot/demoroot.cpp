#include "demoroot.h"

#include "demoschema.h"
#include "platform/codepage.h"
#include "platform/ownedfile.h"
#include "platform/profilefile.h"
#include "platform/settingkeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace zks::demo {
namespace {

// Returns false in every case, so that a failing step can store its text and give its result in
// one expression. A null error drops the text.
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

/// A root's files are the suite's own: written whole, never through a link or over what is no regular file. A private
/// file has its mode from the start, so that no one can read it in between.
bool writeFile(const QString& path, const QByteArray& bytes, bool privateFile, QString* error)
{
    const Result<void> written =
        replaceOwnedFile(path, bytes, privateFile ? std::optional<unsigned>(0600) : std::nullopt);
    if (!written)
        return setError(error, QStringLiteral("cannot write ") + written.failure().text());
    return true;
}

/// A settings file's place below the root, from its suite path ("\\etc\\zksamples.ini").
QString suiteFile(const QDir& root, const char* suitePath)
{
    // The leading backslash is dropped because QDir::filePath returns an absolute path unchanged,
    // which would leave the root: "\etc\zksamples.ini" becomes "etc/zksamples.ini" below it.
    return root.filePath(QString::fromLatin1(suitePath).mid(1).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

// Sections and keys keep the order given. The text is assembled in Unicode and encoded once at the
// end, so names, values and comment lines all land in the root's code page.
QByteArray iniText(const CodePage& codePage, const QList<QPair<QString, QList<QPair<QString, QString>>>>& sections)
{
    QString text;
    for (const auto& [name, keys] : sections) {
        text += QLatin1Char('[') + name + QStringLiteral("]\r\n");
        for (const auto& [key, value] : keys)
            text += key.startsWith(QLatin1Char(';')) ? key + QStringLiteral("\r\n") // a comment line
                                                     : key + QLatin1Char('=') + value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return codePage.encode(text);
}

// Language files ship as UTF-8; a root holds them in its code page with CR LF lines.
QByteArray languageFileInCodePage(const CodePage& codePage, int langId)
{
    QString text = QString::fromUtf8(shippedFile(QStringLiteral("language/%1/zks_11004.txt").arg(langId)));
    // Existing CR LF pairs are reduced to LF first; otherwise the second replacement would turn
    // them into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return codePage.encode(text);
}

} // namespace

// Reads from the resources built into the program. A name that does not exist gives an empty
// array, the same as an empty file.
QByteArray shippedFile(const QString& name)
{
    QFile file(QStringLiteral(":/zks/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The key must stand at the start or after white space, so "host" does not match inside
// "dbhost=x". From "host=db port=5433" the key "port" gives 5433. The value runs to the next white
// space, and a missing key gives an empty string.
QString connInfoValue(const QString& connInfo, const QString& key)
{
    const QRegularExpression re(QStringLiteral("(?:^|\\s)%1\\s*=\\s*(\\S+)").arg(QRegularExpression::escape(key)));
    return re.match(connInfo).captured(1);
}

// Both databases use this list, after the rows are loaded. Without composite indexes, each
// grouping column gets a single-column index; with them, columns that already lead a composite one
// are skipped.
QStringList indexStatements(bool compositeIndexes)
{
    QStringList out = {
        QStringLiteral("CREATE INDEX idx_sample_state ON sample_info (num_state)"),
        QStringLiteral("CREATE INDEX idx_sample_deleted ON sample_info (num_deleted)"),
    };
    // One per pair the demo is meant to be counted by: first field, second field, then the stock filter.
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("num_sampletype"), QStringLiteral("num_container")},
        {QStringLiteral("num_container"), QStringLiteral("num_sampletype")},
        {QStringLiteral("num_project"), QStringLiteral("num_sampletype")},
        {QStringLiteral("num_freezer"), QStringLiteral("num_sampletype")},
        {QStringLiteral("chr_hospital"), QStringLiteral("chr_department")},
        {QStringLiteral("chr_department"), QStringLiteral("chr_disease")},
    };
    // Collects the columns that lead a pair index. A column that is only second, such as
    // chr_disease, is not in it, because an index cannot list its distinct values in order by a
    // later column.
    QStringList led;
    if (compositeIndexes)
        for (const auto& [a, b] : pairs) {
            out << QStringLiteral("CREATE INDEX idx_pair_%1_%2 ON sample_info (%1, %2, num_state, num_deleted)")
                       .arg(a, b);
            led << a;
        }
    // A filter on the freezer over the main pair: led by the filter's column, the pair and the stock filter
    // after it, so that the filtered count reads only the freezer's part of the index.
    if (compositeIndexes)
        out << QStringLiteral("CREATE INDEX idx_filter_num_freezer ON sample_info (num_freezer, num_sampletype, "
                              "num_container, num_state, num_deleted)");
    // A picker change lists a column's distinct values: an index that the column leads gives them in
    // order without reading the table. A composite index above already serves the columns it leads.
    for (const QString& column : groupingColumns())
        if (!led.contains(column))
            out << QStringLiteral("CREATE INDEX idx_sample_%1 ON sample_info (%2)")
                       .arg(column.section(QLatin1Char('_'), 1), column);
    return out;
}

namespace {

// Creates the database file anew and removes it again if any step fails. Rows, tables and indexes
// go into one transaction, which spares a commit per row.
bool fillSqlite(const QString& file, qint64 rows, quint32 seed, bool compositeIndexes, QString* error, int langId)
{
    QFile::remove(file);
    // Side files of an earlier database must go too, since SQLite could otherwise take a leftover
    // log as belonging to the new file.
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) {
        // A failed open usually still hands out a handle, which has to be released.
        sqlite3_close(db);
        return setError(error, QStringLiteral("cannot create ") + file);
    }
    const auto exec = [&](const QString& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        // The message belongs to SQLite, so it is copied into the error text before it is freed.
        setError(error, QString::fromUtf8(message) + QStringLiteral(" in: ") + sql);
        sqlite3_free(message);
        return false;
    };
    // The file is new and is thrown away when filling fails, so it is filled without a journal;
    // it becomes a shared WAL database at the end.
    bool ok = exec(QStringLiteral("PRAGMA journal_mode=OFF")) && exec(QStringLiteral("PRAGMA synchronous=OFF")) &&
              exec(QStringLiteral("PRAGMA cache_size=-262144")) && exec(QStringLiteral("BEGIN"));
    for (const QString& sql : createStatements(Dialect::Sqlite) + fixedRowStatements(langId))
        ok = ok && exec(sql);

    sqlite3_stmt* insert = nullptr;
    if (ok) {
        // No column names are given, so the values go in by position: the table's columns,
        // sampleColumns() and the generated rows must agree in number and order.
        QString sql = QStringLiteral("INSERT INTO sample_info VALUES (");
        for (qsizetype i = 0; i < sampleColumns().size(); ++i)
            sql += i ? QStringLiteral(", ?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        ok = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &insert, nullptr) == SQLITE_OK;
    }
    if (ok) {
        QByteArray utf8;
        // The callback returns nothing to the generator, so after a failure the remaining rows are
        // still delivered and are dropped here.
        generateSamples(rows, seed, langId, [&](const QVariantList& row) {
            if (!ok)
                return;
            for (int i = 0; i < row.size(); ++i) {
                const QVariant& v = row.at(i);
                // A null string is stored as empty text, while a null of another type becomes
                // NULL. The PostgreSQL filler draws the same line, so both databases hold the same
                // data.
                if (v.isNull() && v.typeId() != QMetaType::QString) {
                    sqlite3_bind_null(insert, i + 1);
                } else if (v.typeId() == QMetaType::QString) {
                    utf8 = v.toString().toUtf8();
                    // Parameters count from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite copy the
                    // bytes, which is needed because the next text column overwrites the buffer
                    // before the row is executed.
                    sqlite3_bind_text(insert, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
                } else if (v.typeId() == QMetaType::Double) {
                    sqlite3_bind_double(insert, i + 1, v.toDouble());
                } else {
                    sqlite3_bind_int64(insert, i + 1, v.toLongLong());
                }
            }
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // The statement must be reset before new values can be bound for the next row.
            sqlite3_reset(insert);
        });
        if (!ok)
            setError(error, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    // Finalized before the close, because sqlite3_close refuses while a statement is open. A null
    // statement is accepted.
    sqlite3_finalize(insert);
    // Indexes are built after the rows, since sorting once is cheaper than updating each index
    // with every insert.
    for (const QString& sql : indexStatements(compositeIndexes))
        ok = ok && exec(sql);
    // The commit has to precede the switch to WAL, as the journal mode cannot enter WAL inside a
    // transaction.
    ok = ok && exec(QStringLiteral("COMMIT")) && exec(QStringLiteral("ANALYZE")) &&
         exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    sqlite3_close(db);
    // Removed after the close, so that no half-filled database remains.
    if (!ok)
        QFile::remove(file);
    return ok;
}

// Drops and recreates the demo's tables in one transaction. If a step fails before the commit,
// closing the connection rolls it back and the earlier tables remain.
bool fillPostgres(const QString& connInfo, qint64 rows, quint32 seed, bool compositeIndexes, QString* error, int langId)
{
    PGconn* conn = PQconnectdb(connInfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The text is copied first because PQfinish frees the connection and its message.
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        return setError(error, QStringLiteral("cannot connect to PostgreSQL: ") + message);
    }
    const auto exec = [&](const QString& sql) {
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return true;
        return setError(error, QString::fromUtf8(PQerrorMessage(conn)).trimmed() + QStringLiteral(" in: ") + sql);
    };
    // Raising the message level silences the notices that DROP TABLE IF EXISTS gives for tables
    // that are not there.
    bool ok = exec(QStringLiteral("SET client_min_messages = warning")) && exec(QStringLiteral("BEGIN"));
    for (const char* table :
         {"sample_info", "user_define", "sample_type", "container_type", "project_info", "freezer_info", "temp_11004"})
        ok = ok && exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    for (const QString& sql : createStatements(Dialect::Postgres) + fixedRowStatements(langId))
        ok = ok && exec(sql);

    if (ok) {
        // COPY streams the rows in one statement, which is much faster than an insert for each.
        // The connection accepts data only if the status is PGRES_COPY_IN.
        PGresult* r = PQexec(conn, "COPY sample_info FROM STDIN");
        ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
    }
    if (ok) {
        QByteArray chunk;
        // After a failed send, later chunks are emptied without being sent, so memory stays
        // bounded while the generator runs on.
        const auto flush = [&] {
            if (ok && !chunk.isEmpty())
                ok = PQputCopyData(conn, chunk.constData(), static_cast<int>(chunk.size())) == 1;
            chunk.clear();
        };
        generateSamples(rows, seed, langId, [&](const QVariantList& row) {
            for (int i = 0; i < row.size(); ++i) {
                if (i)
                    chunk += '\t';
                const QVariant& v = row.at(i);
                if (v.isNull() && v.typeId() != QMetaType::QString) {
                    // The COPY text format's mark for NULL. Backslashes in real text are doubled
                    // below, so a value spelled this way is not mistaken for it.
                    chunk += "\\N";
                } else {
                    QByteArray text = v.toString().toUtf8();
                    // The backslash is replaced first, or the ones added for tab and line ends
                    // would be doubled as well. Tabs separate columns and line feeds separate
                    // rows, so neither may appear raw: a, tab, b is sent as a\tb.
                    text.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
                    chunk += text;
                }
            }
            chunk += '\n';
            // Sends whenever more than 1048576 bytes have gathered, always at a row's end; the
            // flush after the loop sends the rest.
            if (chunk.size() > (1 << 20))
                flush();
        });
        flush();
        // The copy is ended even after a failure, when the message makes the server reject all of
        // it. The "&& ok" at the end keeps the earlier failure.
        ok = PQputCopyEnd(conn, ok ? nullptr : "generation failed") == 1 && ok;
        PGresult* r = PQgetResult(conn);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            ok = setError(error, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        PQclear(r);
        // libpq takes no new command until PQgetResult has returned null, so the remaining results
        // are drained before the indexes are built.
        while ((r = PQgetResult(conn)))
            PQclear(r);
    }
    for (const QString& sql : indexStatements(compositeIndexes))
        ok = ok && exec(sql);
    // Only the demo's tables: a database owner who is no superuser would get a warning for every catalogue table.
    ok = ok && exec(QStringLiteral("COMMIT")) &&
         exec(QStringLiteral("ANALYZE sample_info, user_define, sample_type, container_type, project_info, "
                             "freezer_info, temp_11004"));
    PQfinish(conn);
    return ok;
}

/// The root's settings file when it is there (also as a link): the folder is a suite root already, whatever its
/// database.
QString existingRoot(const RootOptions& o)
{
    const QString file = suiteFile(QDir(o.root), settings::SuiteFile);
    struct stat st = {};
    if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return file + QStringLiteral(" already exists") +
           (S_ISREG(st.st_mode)
                ? QStringLiteral(" (a suite root)")
                : QStringLiteral(" (%1, in place of a suite root's settings)").arg(fileKindName(st.st_mode)));
}

bool askReplaced(const RootOptions& o, QString* replaced, QString* error)
{
    replaced->clear();
    QStringList found;
    if (const QString root = existingRoot(o); !root.isEmpty())
        found << root;
    const auto report = qScopeGuard([&] { *replaced = found.join(QStringLiteral("; ")); });
    if (!o.createDatabase)
        return true;
    if (o.driver == DbDriver::Sqlite) {
        const QString file = QDir(o.root).filePath(QStringLiteral("data/zksamples.db"));
        if (QFileInfo::exists(file))
            found << file + QStringLiteral(" already exists");
        return true;
    }
    if (o.pgConnInfo.isEmpty())
        return true;
    PGconn* conn = PQconnectdb(o.pgConnInfo.toUtf8().constData());
    const auto finish = qScopeGuard([&] { PQfinish(conn); });
    if (PQstatus(conn) != CONNECTION_OK)
        return setError(error, QStringLiteral("cannot connect to PostgreSQL: ") +
                                   QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    // The table the demo would drop, as DROP TABLE would find it on the search path.
    const auto askOne = [&](const char* sql, bool* answer) {
        PGresult* r = PQexec(conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        *answer = ok && qstrcmp(PQgetvalue(r, 0, 0), "t") == 0;
        PQclear(r);
        if (!ok)
            setError(error, QString::fromUtf8(PQerrorMessage(conn)).trimmed() + QStringLiteral(" in: ") +
                                QString::fromUtf8(sql));
        return ok;
    };
    bool tableExists = false;
    bool hasRows = false;
    if (!askOne("select to_regclass('sample_info') is not null", &tableExists))
        return false;
    if (tableExists && !askOne("select exists (select 1 from sample_info)", &hasRows))
        return false;
    if (hasRows)
        found << QStringLiteral("sample_info in the PostgreSQL database %1 already holds rows")
                     .arg(QString::fromUtf8(PQdb(conn)));
    return true;
}

/// The user a credentials file names, read as the suite reads it ([DATABASE] User=, keys in any case); empty when the
/// file is not there or names none. Bounded: a credentials file is a few lines.
QString credentialsUser(const QString& file, const CodePage& codePage)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = codePage.decode(f.read(64 * 1024)).split(QLatin1Char('\n'));
    QString section;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2).trimmed();
        else if (section.compare(settings::User.sectionName(), Qt::CaseInsensitive) == 0 &&
                 line.section(QLatin1Char('='), 0, 0)
                         .trimmed()
                         .compare(settings::User.keyName(), Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}

bool writeRoot(const RootOptions& o, QString* error, RootMade* made)
{
    if (o.root.isEmpty())
        return setError(error, QStringLiteral("no root folder given"));
    CodePage codePage;
    if (!codePage.setName(o.codePage))
        return setError(error, QStringLiteral("unknown code page ") + o.codePage);
    const QDir root(o.root);
    bool ok = true;
    for (const char* dir : {"etc", "pic", "language/0", "language/1", "log", "data"})
        ok = ok && root.mkpath(QLatin1String(dir));
    if (!ok)
        return setError(error, QStringLiteral("cannot create folders below ") + o.root);

    QList<QPair<QString, QString>> database = {{settings::Driver.keyName(), driverName(o.driver)}};
    QString user;
    QString password;
    switch (o.driver) {
    case DbDriver::Sqlite:
        // The embedded database needs no login; the credentials only feed the report connection's
        // login text. A fresh random password per root, so that no password is built in.
        database << qMakePair(settings::Database.keyName(), QStringLiteral("\\data\\zksamples.db"));
        user = QStringLiteral("zks");
        password = QString::number(QRandomGenerator::system()->generate64(), 16);
        break;
    case DbDriver::PostgreSql: {
        const QString host = connInfoValue(o.pgConnInfo, QStringLiteral("host"));
        const QString port = connInfoValue(o.pgConnInfo, QStringLiteral("port"));
        database << qMakePair(settings::Database.keyName(), connInfoValue(o.pgConnInfo, QStringLiteral("dbname")))
                 << qMakePair(settings::Host.keyName(), host.isEmpty() ? QStringLiteral("127.0.0.1") : host)
                 << qMakePair(settings::Port.keyName(),
                              port.isEmpty() ? QString::number(settings::Port.fallback) : port);
        // libpq's own defaults when the conninfo leaves them out, so that a password can stay off the command line.
        user = connInfoValue(o.pgConnInfo, QStringLiteral("user"));
        if (user.isEmpty())
            user = qEnvironmentVariable("PGUSER");
        password = connInfoValue(o.pgConnInfo, QStringLiteral("password"));
        if (password.isEmpty())
            password = qEnvironmentVariable("PGPASSWORD");
        break;
    }
    case DbDriver::Odbc:
        // An empty login leaves the data source's own login in force.
        database << qMakePair(settings::Dsn.keyName(), o.odbcDsn);
        break;
    }

    // A login this run does not give is the site's (set by hand, or by a run for another user): it stays.
    const QString credentials = suiteFile(root, settings::CredentialsFile);
    const QString existingUser = credentialsUser(credentials, codePage);
    const bool keepLogin = !existingUser.isEmpty() && existingUser != user;
    if (keepLogin)
        made->keptLogin = QStringLiteral("%1 (user %2)").arg(credentials, existingUser);
    // The module's own settings are the site's as well; a new root gets an empty file.
    const QString moduleFile = suiteFile(root, settings::ModuleFile);
    struct stat moduleStat = {};
    const bool keepModule = ::lstat(QFile::encodeName(moduleFile).constData(), &moduleStat) == 0;

    const bool privateFile = true;
    ok = writeFile(
             suiteFile(root, settings::SuiteFile),
             iniText(codePage, {{settings::LangId.sectionName(),
                                 {{settings::LangType.keyName(), QStringLiteral("0")},
                                  {settings::LangId.keyName(), QString::number(o.langId)},
                                  {settings::CodePage.keyName(), o.codePage},
                                  {settings::LogLevel.keyName(), QStringLiteral("1")},
                                  {QStringLiteral("; CountMethod: statements (one count statement per group "
                                                  "and per cell, the default), grouped (one statement for the "
                                                  "whole run, much faster), auto (grouped, unless an index "
                                                  "leads with the pair's two columns)"),
                                   {}},
                                  {settings::CountMethod.keyName(), settings::fallbackText(settings::CountMethod)}}},
                                {settings::Driver.sectionName(), database}}),
             false, error) &&
         (keepModule || writeFile(moduleFile, QByteArray(), false, error)) &&
         (keepLogin ||
          writeFile(credentials,
                    iniText(codePage, {{settings::User.sectionName(),
                                        {{settings::User.keyName(), user}, {settings::Password.keyName(), password}}}}),
                    privateFile, error)) &&
         writeFile(root.filePath(QStringLiteral("pic/zksamples.ico")), shippedFile(QStringLiteral("zksamples.ico")),
                   false, error) &&
         writeFile(root.filePath(QStringLiteral("language/0/zks_11004.txt")), languageFileInCodePage(codePage, 0),
                   false, error) &&
         writeFile(root.filePath(QStringLiteral("language/1/zks_11004.txt")), languageFileInCodePage(codePage, 1),
                   false, error);
    if (!ok || !o.createDatabase)
        return ok;
    switch (o.driver) {
    case DbDriver::Sqlite:
        return fillSqlite(root.filePath(QStringLiteral("data/zksamples.db")), o.rows, o.seed, o.compositeIndexes, error,
                          o.langId);
    case DbDriver::PostgreSql:
        return fillPostgres(o.pgConnInfo, o.rows, o.seed, o.compositeIndexes, error, o.langId);
    case DbDriver::Odbc:
        // The data source's database, when its conninfo is given.
        return o.pgConnInfo.isEmpty() ||
               fillPostgres(o.pgConnInfo, o.rows, o.seed, o.compositeIndexes, error, o.langId);
    }
    return ok;
}

} // namespace

// Fills a database file without writing a suite root around it. An existing file at this path is
// deleted first.
Result<void> createSqliteDatabase(const QString& file, qint64 rows, quint32 seed, bool compositeIndexes, int langId)
{
    QString error;
    if (!fillSqlite(file, rows, seed, compositeIndexes, &error, langId))
        return fail(QStringLiteral("filling ") + file, error);
    return {};
}

// Fills the database named by the conninfo without a suite root; the demo's tables there are
// dropped first.
Result<void> createPostgresDatabase(const QString& connInfo, qint64 rows, quint32 seed, bool compositeIndexes,
                                    int langId)
{
    QString error;
    if (!fillPostgres(connInfo, rows, seed, compositeIndexes, &error, langId))
        return fail(QStringLiteral("filling the PostgreSQL database"), error);
    return {};
}

// A success with an empty string means that nothing would be replaced, a success with text names
// what would be, and a failure means that it could not be found out.
Result<QString> findReplacedData(const RootOptions& options)
{
    QString replaced;
    QString error;
    if (!askReplaced(options, &replaced, &error))
        return fail(QStringLiteral("looking for data to replace"), error);
    return replaced;
}

Result<RootMade> createSuiteRoot(const RootOptions& options)
{
    QString error;
    RootMade made;
    if (!writeRoot(options, &error, &made))
        return fail(QStringLiteral("creating the suite root ") + options.root, error);
    return made;
}

} // namespace zks::demo
