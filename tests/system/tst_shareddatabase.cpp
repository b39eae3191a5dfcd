// The same demo data on SQLite, on a PostgreSQL server and behind the ODBC data source gives the
// same catalogue, the same counts, the same result rows and the same report.
#include "backends.h"
#include "demoroot.h"
#include "resultcheck.h"
#include "services/env.h"
#include "testroot.h"
#include "workstation.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace zks;
using namespace zks::test;

namespace {

// Runs one fixed list of field pairs on a SQLite root first and keeps the catalogue and one
// fingerprint per pair as the reference. Qt Test calls initTestCase before the data-driven test,
// which repeats the same work on each configured server and compares by position. Both sides must
// be filled with this same row count, or the fingerprints could not agree. A separate headless
// process finally repeats one pair on the same root, to tie the in-process result to the program's
// own.
constexpr qint64 Rows = 400;

// Coded and text fields on both levels, a plain number field, blanks and an apostrophe among the values.
const QList<QPair<QString, QString>>& pairs()
{
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("样品类型"), QStringLiteral("容器")}, {QStringLiteral("来源医院"), QStringLiteral("性别")},
        {QStringLiteral("项目"), QStringLiteral("疾病")},     {QStringLiteral("科室"), QStringLiteral("冰箱")},
        {QStringLiteral("体积"), QStringLiteral("区域")},
    };
    return list;
}

// A plain copy of the compared fields, so the reference outlives the workstation it was read from.
// A default entry also stands in where one catalogue is shorter than the other.
struct CatalogueEntry
{
    QString fieldName;
    qint32 typeCode = 0;
    QString typeWord;
    QString showName;
};

// Keeps the catalogue's own order, so a field that moved counts as a difference.
QList<CatalogueEntry> entries(const FieldCatalogue& catalogue)
{
    QList<CatalogueEntry> out;
    for (const TableFieldInfo& f : catalogue.TableFields())
        out << CatalogueEntry{f.FieldName, f.TypeCode, f.TypeWord, f.ShowName};
    return out;
}

/// What one workstation counted for every pair, as fingerprints of the rows.
QStringList runAll(Workstation& ws, QString* problem)
{
    QStringList digests;
    for (const auto& [first, second] : pairs()) {
        const headless::RunOutcome o = ws.run(first, second);
        // Only the first failure is kept, so the caller must pass an empty string. The loop still
        // goes on, which gives one digest per pair whatever happens.
        if (!o.ok() && problem->isEmpty())
            *problem = QStringLiteral("%1,%2: %3 %4 %5")
                           .arg(first, second, o.messages.join(QLatin1Char(' ')), o.mismatches.join(QLatin1Char(' ')),
                                o.failureText());
        // A grand total of 120 with 35 expected rows gives "120 35:" followed by the digest. The
        // headless check rebuilds this exact form, so the two must change together.
        digests << QStringLiteral("%1 %2:%3")
                       .arg(o.grandTotal)
                       .arg(o.expectedRows.size())
                       .arg(headless::digest(o.expectedRows));
    }
    return digests;
}

// Both are needed: the first names the data source handed to zks_mkroot, the second reaches the
// PostgreSQL database that is filled with the demo.
bool odbcSourceNamed()
{
    return !qEnvironmentVariableIsEmpty("ZKS_TEST_ODBC") && !qEnvironmentVariableIsEmpty("ZKS_TEST_ODBC_PG");
}

} // namespace

class TestSharedDatabase : public QObject
{
    Q_OBJECT

private:
    // Set once by initTestCase and only read afterwards.
    QList<CatalogueEntry> m_catalogue;
    QStringList m_digests;

private slots:
    void initTestCase()
    {
        // The embedded database is the reference.
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, Rows));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        Workstation ws(QStringLiteral("lab-1"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        m_catalogue = entries(ws.catalogue());
        // Two empty catalogues would compare as equal, so an empty reference must stop here.
        QVERIFY(!m_catalogue.isEmpty());
        QString problem;
        m_digests = runAll(ws, &problem);
        // A failure in initTestCase keeps Qt Test from running the test functions, so nothing is
        // compared with a bad reference.
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void sameResultsOnEveryDriver_data()
    {
        QTest::addColumn<int>("driver");
        if (driverWanted(DbDriver::PostgreSql))
            QTest::newRow("postgresql") << int(DbDriver::PostgreSql);
        if (odbcSourceNamed())
            QTest::newRow("odbc") << int(DbDriver::Odbc);
        // Reached with no row added, when the test would have no driver to fetch.
        if (!driverWanted(DbDriver::PostgreSql) && !odbcSourceNamed())
            ZKS_SKIP_OR_FAIL("neither ZKS_TEST_PG nor ZKS_TEST_ODBC names a database");
    }

    void sameResultsOnEveryDriver()
    {
        QFETCH(int, driver);
        // Declared outside the branches so that the database and root last until the headless
        // process has finished; the root, declared later, is destroyed before its database.
        std::unique_ptr<PgDatabase> pg;
        std::unique_ptr<TestRoot> testRoot;
        QTemporaryDir odbcRoot;
        QString rootPath;
        if (driver == int(DbDriver::PostgreSql)) {
            pg = std::make_unique<PgDatabase>();
            QVERIFY(pg->isValid());
            testRoot = std::make_unique<TestRoot>(optionsFor(DbDriver::PostgreSql, pg.get(), Rows));
            QVERIFY2(testRoot->isValid(), qPrintable(testRoot->error()));
            rootPath = testRoot->path();
        } else {
            // As a lab sets it up: a root that reaches the data source, and the demo in its database.
            QProcess mkroot;
            mkroot.start(builtProgram(QStringLiteral("zks_mkroot")),
                         {QStringLiteral("--root"), odbcRoot.path(), QStringLiteral("--driver"), QStringLiteral("odbc"),
                          QStringLiteral("--dsn"), qEnvironmentVariable("ZKS_TEST_ODBC")});
            QVERIFY(mkroot.waitForFinished(30000));
            QVERIFY2(mkroot.exitCode() == 0, mkroot.readAllStandardError().constData());
            const QString database = qEnvironmentVariable("ZKS_TEST_ODBC_PG");
            QVERIFY_OK(demo::createPostgresDatabase(database, Rows, 11004, true));
            // The data source's own login: the database user, with no password on the test cluster.
            const QString credentials = odbcRoot.filePath(QStringLiteral("etc/zks_db.ini"));
            QFile file(credentials);
            // Opening a file creates no directories, so etc must already exist under the root;
            // this step therefore comes after zks_mkroot.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QStringLiteral("[DATABASE]\r\nUser=%1\r\nPassword=\r\n")
                           .arg(demo::connInfoValue(database, QStringLiteral("user")))
                           .toUtf8());
            // Closing flushes the buffered text, so whatever reads the root next finds the whole
            // login.
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            rootPath = odbcRoot.path();
        }

        {
            // The enclosing block ends this workstation before the headless process starts under
            // the same name.
            Workstation ws(QStringLiteral("lab-1"));
            QVERIFY2(ws.start(rootPath), qPrintable(ws.error()));
            QCOMPARE(ws.catalogue().TableName(), QStringLiteral("sample_info"));

            // The pickers offer the same fields under the same type codes and words.
            const QList<CatalogueEntry> here = entries(ws.catalogue());
            // Collected rather than checked one by one, so a failure shows every differing entry
            // at once.
            QStringList differences;
            // Runs to the longer list: with 5 reference fields and 6 here, index 5 sets an empty
            // entry against the sixth field and reports it.
            for (qsizetype i = 0; i < qMax(here.size(), m_catalogue.size()); ++i) {
                const CatalogueEntry a = i < m_catalogue.size() ? m_catalogue.at(i) : CatalogueEntry{};
                const CatalogueEntry b = i < here.size() ? here.at(i) : CatalogueEntry{};
                if (a.fieldName != b.fieldName || a.typeCode != b.typeCode || a.typeWord != b.typeWord ||
                    a.showName != b.showName)
                    differences << QStringLiteral("%1 %2 (%3) on SQLite, %4 %5 (%6) here")
                                       .arg(a.fieldName, a.typeWord)
                                       .arg(a.typeCode)
                                       .arg(b.fieldName, b.typeWord)
                                       .arg(b.typeCode);
            }
            QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QStringLiteral("; "))));

            QString problem;
            QCOMPARE(runAll(ws, &problem), m_digests);
            // Equal digests alone would not show a run that failed its own checks, so the problem
            // text is tested as well.
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }

        // The program's own process on the same root agrees.
        const HeadlessProcess p = runHeadless(rootPath, QStringLiteral("lab-1"),
                                              {QStringLiteral("--digest"), QStringLiteral("--pair"),
                                               pairs().at(1).first + QLatin1Char(',') + pairs().at(1).second});
        QVERIFY2(p.exitCode == 0, qPrintable(p.err));
        // Guards the first() calls below, which need a non-empty list.
        QCOMPARE(p.runs.size(), 1);
        // With grand "120" and written "35:" plus the digest, joining by one space gives the
        // string runAll stored for the second pair.
        QCOMPARE(p.runs.first().value(QStringLiteral("grand")) + QLatin1Char(' ') +
                     p.runs.first().value(QStringLiteral("written")),
                 m_digests.at(1));
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSharedDatabase)
#include "tst_shareddatabase.moc"
