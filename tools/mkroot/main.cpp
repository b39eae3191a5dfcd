// zks_mkroot: creates a complete suite root with a demo database.
#include "demoroot.h"
#include "platform/entryenvironment.h"
#include "platform/exitstatus.h"
#include "platform/programhelp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace zks::exitstatus;

// Turns the command line into RootOptions, refuses unusable values, looks for data that would be
// lost, and only then calls createSuiteRoot(). Nothing is created or dropped before that call, so
// each earlier return leaves the root and the database as they were.
int main(int argc, char** argv)
{
    zks::EntryEnvironment::provideRuntimeFolder();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zks_mkroot"));
    QCommandLineParser parser;
    zks::ProgramHelp help;
    help.description = QStringLiteral(
        "Creates a complete suite root with a demo sample database: settings files, language texts, the icon and "
        "the tables of the suite, in SQLite, PostgreSQL or an ODBC data source.");
    help.exitStatuses = {
        {Ok, QStringLiteral("The root was created.")},
        {Failed, QStringLiteral("The root or its database cannot be created, or the folder is a suite "
                                "root already (etc/zksamples.ini) or the database already holds samples, "
                                "and --replace was not given.")},
        usageRow()};
    // The two PostgreSQL variables are described here by hand; the shared description of the
    // runtime folder is appended after them.
    help.environment = {
        {QStringLiteral("PGUSER"), QStringLiteral("The PostgreSQL user when --pg names none.")},
        {QStringLiteral("PGPASSWORD"),
         QStringLiteral("The PostgreSQL password (kept off the command line; stored in etc/zks_db.ini, mode 0600).")}};
    help.environment += zks::environmentHelp({zks::HelpVariable::RuntimeFolder});
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("Folder of the suite root (required)."),
                                  QStringLiteral("DIR"));
    // The defaults are given as text and go through the same conversions and checks below as typed
    // values. Each is named again in its help text, so the two have to be changed together.
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Rows of sample_info (default 2000)."),
                                  QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the demo data (default 11004)."),
                                  QStringLiteral("S"), QStringLiteral("11004"));
    const QCommandLineOption driver(QStringLiteral("driver"), QStringLiteral("sqlite, postgresql or odbc."),
                                    QStringLiteral("NAME"), QStringLiteral("sqlite"));
    const QCommandLineOption pg(QStringLiteral("pg"),
                                QStringLiteral("libpq conninfo of the PostgreSQL database (with --driver odbc: of the "
                                               "data source's database, to fill it)."),
                                QStringLiteral("CONNINFO"));
    const QCommandLineOption dsn(QStringLiteral("dsn"), QStringLiteral("ODBC data source name (default zksamples)."),
                                 QStringLiteral("NAME"), QStringLiteral("zksamples"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("Language id: 0 Chinese, 1 English."),
                                  QStringLiteral("ID"), QStringLiteral("0"));
    const QCommandLineOption noComposite(QStringLiteral("no-composite-indexes"),
                                         QStringLiteral("Leave out the composite indexes of the counted pairs."));
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QStringLiteral("Replace an existing suite root's settings and language files, "
                                                    "the demo tables of a database that already holds samples, or the "
                                                    "root's existing SQLite database. A login in etc/zks_db.ini for "
                                                    "another user, and etc/zks_11004.ini, are kept."));
    // An option has to be in this list for the parser to accept it and for value() to find its
    // default.
    parser.addOptions({root, rows, seed, driver, pg, dsn, lang, noComposite, replace});
    if (const std::optional<int> end = zks::parseProgramArguments(parser, QCoreApplication::arguments(), help))
        return *end;

    zks::demo::RootOptions options;
    options.root = parser.value(root);
    // Each conversion has its own flag, because a later successful one would otherwise overwrite
    // the failure of an earlier one. The flags are judged together further down.
    bool ok = true;
    options.rows = parser.value(rows).toLongLong(&ok);
    bool seedOk = true;
    // The seed is unsigned: "-1", "12x" or a number above 4294967295 clears the flag and ends in
    // Usage.
    options.seed = parser.value(seed).toUInt(&seedOk);
    // An unknown driver name does not end the program here. SQLite merely fills the field so that
    // the options hold a valid value; driverOk stays false and the check below returns before the
    // options are used.
    const zks::Result<zks::DbDriver> driverNamed = zks::driverFromName(parser.value(driver));
    const bool driverOk = driverNamed.ok();
    options.driver = driverNamed ? *driverNamed : zks::DbDriver::Sqlite;
    options.pgConnInfo = parser.value(pg);
    options.odbcDsn = parser.value(dsn);
    options.langId = parser.value(lang).toInt();
    // The option is worded as a refusal and the field as a wish, hence the negation: without the
    // switch the composite indexes are made.
    options.compositeIndexes = !parser.isSet(noComposite);
    // An ODBC root reaches an existing data source; --pg names its database when it should be filled too.
    options.createDatabase = options.driver != zks::DbDriver::Odbc || !options.pgConnInfo.isEmpty();
    // All wrong values meet here and get the full help text instead of a line for each. Zero rows
    // are allowed, negative ones are not. PostgreSQL needs --pg, while ODBC may go without it and
    // then createDatabase is false.
    if (options.root.isEmpty() || !parser.positionalArguments().isEmpty() || !ok || options.rows < 0 || !seedOk ||
        !driverOk || (options.driver == zks::DbDriver::PostgreSql && options.pgConnInfo.isEmpty())) {
        std::fprintf(stderr, "%s", qPrintable(zks::programHelpText(parser, help)));
        return Usage;
    }

    // Filling a database drops its tables first: one that holds samples is left alone unless told.
    if (!parser.isSet(replace)) {
        // The search has three outcomes. A failure means it could not be told whether data would
        // be lost, and that counts as a refusal; a non-empty text says what would be replaced and
        // is refused as well; an empty text lets the program go on. With --replace the search is
        // left out altogether.
        const zks::Result<QString> replaced = zks::demo::findReplacedData(options);
        if (!replaced)
            return fail(Failed, replaced.failure().text());
        if (!replaced->isEmpty())
            return fail(Failed, *replaced + QStringLiteral("; nothing was changed (give --replace to replace it)"));
    }

    // Started after the checks, so the time reported at the end is that of createSuiteRoot()
    // alone.
    QElapsedTimer timer;
    timer.start();
    const zks::Result<zks::demo::RootMade> created = zks::demo::createSuiteRoot(options);
    if (!created)
        return fail(Failed, created.failure().text());
    // Said because the root then holds another login than the one given to this run, and whoever
    // ran it would otherwise expect their own to be stored.
    if (!created->keptLogin.isEmpty())
        std::printf("zks_mkroot: kept the login of %s; the run's own was not written\n",
                    created->keptLogin.toLocal8Bit().constData());
    // The row count is the number asked for, cast to match %lld on platforms where the type behind
    // it differs. The timer gives milliseconds: 2345 is printed as 2.3 s.
    std::printf("zks_mkroot: suite root %s (%s, %lld rows) in %.1f s\n", options.root.toLocal8Bit().constData(),
                zks::driverName(options.driver).toLocal8Bit().constData(), static_cast<long long>(options.rows),
                static_cast<double>(timer.elapsed()) / 1000.0);
    return Ok;
}
