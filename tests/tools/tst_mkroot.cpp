/*
 * Runs the zks_mkroot program as a child process and checks the suite roots it leaves on disk:
 * settings, language files, icon and demo database. A test hands a command line to mkroot(),
 * compares the exit code and merged output, then reads the result back through profile,
 * DbConnection or plain file access. The roots lie in one temporary folder shared by all tests, so
 * each test uses folder names of its own. Only the index test builds its root in this process.
 * ZKS_BIN_DIR must name the program's folder, and cases that need a PostgreSQL server run only
 * when test::driverWanted allows them.
 */
#include "catalogue/fieldcatalogue.h"
#include "demoroot.h"
#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "selection/fieldpickers.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace zks;

namespace {

// Runs zks_mkroot; returns its exit code.
int mkroot(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    // Errors and normal output end up in one text, so a test can look for a message without
    // knowing its stream. The mode has to be set before start() to take effect.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_mkroot"), arguments);
    // Also false when the program could not be started. The caller's output is left untouched
    // then, and -1 matches none of the codes the tests expect (0, 1 and 64).
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // exitCode() means nothing after a crash, so a crash gives -1 too and cannot pass for a
    // refusal's 1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Only the path is set; the driver stays at the default of DbSettings. replacesDataOnlyWhenTold
// starts from this and overwrites the fields for PostgreSQL.
DbSettings sqliteAt(const QString& root)
{
    DbSettings s;
    s.database = root + QStringLiteral("/data/zksamples.db");
    return s;
}

// The rows of sample_info as text, in a form both engines give alike.
QStringList dump(DbConnection& conn)
{
    // The query sorts by num_id because the lists are compared position by position, and SQL
    // promises no order without it.
    Recordset rs;
    rs.open(QStringLiteral("select num_id, chr_code, num_state, num_deleted, num_sampletype, num_age, chr_sex, "
                           "chr_hospital, chr_barcode, chr_remark, dat_registerdate, num_temperature from sample_info "
                           "order by num_id"),
            conn);
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.field(rs.fieldName(i));
            // toString() would give a NULL and an empty string the same text, so a NULL gets a
            // mark of its own.
            if (v.isNull())
                values << QStringLiteral("<NULL>");
            else if (v.typeId() == QMetaType::QDateTime)
                values << v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            else
                values << v.toString();
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Every file below a folder with its bytes and mode, to tell that nothing changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden adds dot files, System adds FIFOs, sockets and dangling links. Folders themselves get
    // no entry.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // lstat describes the entry itself and not what a link names, so a file swapped for a link
        // shows up as another mode.
        struct stat st = {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // The value is the octal mode, a space and the bytes: a regular 0600 file holding x gives
        // "100600 x". A file that cannot be opened has ? in place of its bytes.
        files.insert(QDir(folder).relativeFilePath(path),
                     QByteArray::number(st.st_mode, 8) + ' ' + (f.open(QIODevice::ReadOnly) ? f.readAll() : "?"));
    }
    return files;
}

// Reads the column named v, so each query has to alias its column to that. Order and repeats are
// lost, NULL becomes <NULL>, and numbers become text: a count of no rows gives the set {"0"}.
QSet<QString> distinctTexts(DbConnection& conn, const QString& sql)
{
    Recordset rs;
    rs.open(sql, conn);
    QSet<QString> out;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant v = rs.field(QStringLiteral("v"));
        out << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
    }
    return out;
}

} // namespace

// Qt Test calls the private slots in turn; one whose name ends in _data fills the table for its
// namesake, which then runs once per row. m_dir has to stay declared before m_libs, whose
// initializer uses its path.
class TestMkroot : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Reads the roots' files as the program does, in the default code page they are made in.
    SuiteLibs m_libs{m_dir.path()};

private slots:
    // When this fails Qt Test runs no other test function, so none works without the folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Makes one root of 300 rows and goes through it piece by piece. The odd values looked for in
    // the database must all turn up within those 300 rows.
    void createsTheSuiteRootLayout()
    {
        const QString root = m_dir.filePath(QStringLiteral("layout"));
        QString output;
        QCOMPARE(mkroot({QStringLiteral("--root"), root, QStringLiteral("--rows"), QStringLiteral("300")}, &output), 0);
        QVERIFY(output.contains(root));

        const QString ini = root + QStringLiteral("/etc/zksamples.ini");
        // No --driver was given, so this is the command's default. The fallback differs from the
        // expected text, so a missing key fails.
        QCOMPARE(profile::readString(m_libs, u"DATABASE"_qs, u"Driver"_qs, QString(), ini), u"sqlite"_qs);
        // A fallback of -1 keeps a missing LangId apart from a stored 0.
        QCOMPARE(profile::readInt(m_libs, u"SYSTEM"_qs, u"LangId"_qs, -1, ini), 0);
        QCOMPARE(profile::readString(m_libs, u"SYSTEM"_qs, u"CodePage"_qs, QString(), ini), u"GBK"_qs);
        QCOMPARE(QFileInfo(root + QStringLiteral("/etc/zks_11004.ini")).size(), 0);
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(root + QStringLiteral("/etc/zks_db.ini")).constData(), &st), 0);
        // Only the owner may read and write the login file. The mask drops the file type, which
        // st_mode holds as well.
        QCOMPARE(st.st_mode & 0777, 0600u);
        QVERIFY(QFileInfo(root + QStringLiteral("/log")).isDir());

        QFile icon(root + QStringLiteral("/pic/zksamples.ico"));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        // The length is passed because the literal starts with a NUL, where a plain C string would
        // end.
        QVERIFY(icon.read(4) == QByteArray("\0\0\1\0", 4)); // an ICO header
        // Language files are in the root's code page.
        QFile chinese(root + QStringLiteral("/language/0/zks_11004.txt"));
        QVERIFY(chinese.open(QIODevice::ReadOnly));
        QVERIFY(m_libs.codePage().decode(chinese.readAll()).contains(u"zks_11004.zks_frmstat11004.NoData=没有"_qs));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/language/1/zks_11004.txt")));

        // The demo database covers what the program meets.
        DbConnection conn;
        QVERIFY(conn.open(sqliteAt(root)));
        // Exact comparison: a state beyond these four fails as much as a missing one. The checks
        // with contains() further down allow other values beside the named ones.
        QCOMPARE(distinctTexts(conn, u"select distinct num_state as v from sample_info"_qs),
                 (QSet<QString>{u"1"_qs, u"2"_qs, u"3"_qs, u"11"_qs}));
        QCOMPARE(distinctTexts(conn, u"select distinct num_deleted as v from sample_info"_qs),
                 (QSet<QString>{u"0"_qs, u"1"_qs}));
        // NULL, an empty string and a single blank are three different values to the program's
        // queries, and the data must hold each of them.
        QVERIFY(distinctTexts(conn, u"select distinct chr_sex as v from sample_info"_qs)
                    .contains(QSet<QString>{u"<NULL>"_qs, QString(), u" "_qs, u"男"_qs}));
        // The apostrophe also delimits SQL text, so this value shows that it was stored whole.
        QVERIFY(distinctTexts(conn, u"select distinct chr_hospital as v from sample_info"_qs)
                    .contains(u"St. Mary's 医院"_qs));
        QCOMPARE(distinctTexts(conn, u"select count(*) as v from temp_11004"_qs), QSet<QString>{u"0"_qs});
        QVERIFY(
            distinctTexts(conn, u"select distinct chr_tablename as v from user_define"_qs).contains(u"sample_info"_qs));

        // Every index the README names is there.
        QSet<QString> expected;
        // Takes the third word of a statement: "create index a on b" gives a. Another word before
        // the name, such as unique, would shift it.
        for (const QString& statement : demo::indexStatements(true))
            expected << statement.section(QLatin1Char(' '), 2, 2);
        QSet<QString> present = distinctTexts(conn, u"select name as v from sqlite_master where type = 'index'"_qs);
        // A subset test, as SQLite lists the indexes it makes by itself in sqlite_master too.
        QVERIFY(present.contains(expected));
    }

    // Leaving out the pairs' indexes must not leave a field without an index that it leads, so
    // both forms of root are tried.
    void everyGroupingFieldLeadsAnIndex_data()
    {
        QTest::addColumn<bool>("composite");
        QTest::newRow("with the pairs' indexes") << true;
        QTest::newRow("without them") << false;
    }

    // A picker change lists a field's distinct values: on a large table only an index that the field
    // leads keeps that cheap, so every field the pickers offer has one.
    void everyGroupingFieldLeadsAnIndex()
    {
        QFETCH(bool, composite);
        demo::RootOptions options;
        options.rows = 50;
        options.compositeIndexes = composite;
        // Built in this process because the test needs the suite's field catalogue beside the
        // database.
        test::TestRoot root(options);
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);
        FieldCatalogue& catalogue = root.suite().catalogue();
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        // Joins the indexes of sample_info with their columns, where seqno 0 is the first one. An
        // index on (a, b) adds a but not b, since only the values of a lie in sorted order across
        // the whole index.
        const QSet<QString> leading =
            distinctTexts(root.env().Conn(), u"select ii.name as v from pragma_index_list('sample_info') as il, "
                                             "pragma_index_info(il.name) as ii where ii.seqno = 0"_qs);
        QStringList offered;
        for (const TableFieldInfo& field : catalogue.TableFields())
            if (isGroupingField(field)) {
                offered << field.FieldName;
                QVERIFY2(leading.contains(field.FieldName), qPrintable(field.FieldName));
            }
        // Keeps the loop from passing on an empty or shrunken list; a failure prints the fields
        // that were offered.
        QVERIFY2(offered.size() >= 15, qPrintable(offered.join(u' ')));
        root.env().Terminate();
    }

    // The same seed gives the same rows, on either engine; another seed gives others.
    void sameSeedSameData()
    {
        const QString a = m_dir.filePath(QStringLiteral("seed-a"));
        const QString b = m_dir.filePath(QStringLiteral("seed-b"));
        const QString c = m_dir.filePath(QStringLiteral("seed-c"));
        // --seed stands last so that its value can be appended: common + {"42"} ends in --seed 42.
        const QStringList common = {QStringLiteral("--rows"), QStringLiteral("400"), QStringLiteral("--seed")};
        QCOMPARE(mkroot(QStringList{QStringLiteral("--root"), a} + common + QStringList{u"42"_qs}), 0);
        QCOMPARE(mkroot(QStringList{QStringLiteral("--root"), b} + common + QStringList{u"42"_qs}), 0);
        QCOMPARE(mkroot(QStringList{QStringLiteral("--root"), c} + common + QStringList{u"43"_qs}), 0);
        DbConnection ca, cb, cc;
        QVERIFY(ca.open(sqliteAt(a)));
        QVERIFY(cb.open(sqliteAt(b)));
        QVERIFY(cc.open(sqliteAt(c)));
        const QStringList rows = dump(ca);
        // Without this the comparison below would also hold between two empty lists.
        QCOMPARE(rows.size(), 400);
        QCOMPARE(dump(cb), rows);
        QVERIFY(dump(cc) != rows);

        // The SQLite part has passed here, so the test ends as passed and not as skipped.
        if (!test::driverWanted(DbDriver::PostgreSql))
            return;
        test::PgDatabase pg;
        QVERIFY(pg.isValid());
        const QString p = m_dir.filePath(QStringLiteral("seed-pg"));
        QString output;
        // Same row count and seed as root a, so that the rows read from SQLite serve as the
        // expected ones.
        QCOMPARE(mkroot(QStringList{QStringLiteral("--root"), p, QStringLiteral("--driver"),
                                    QStringLiteral("postgresql"), QStringLiteral("--pg"), pg.connInfo()} +
                            common + QStringList{u"42"_qs},
                        &output),
                 0);
        const QString ini = p + QStringLiteral("/etc/zksamples.ini");
        QCOMPARE(profile::readString(m_libs, u"DATABASE"_qs, u"Driver"_qs, QString(), ini), u"postgresql"_qs);
        QCOMPARE(profile::readString(m_libs, u"DATABASE"_qs, u"Database"_qs, QString(), ini), pg.name());
        QVERIFY(!QFileInfo::exists(p + QStringLiteral("/data/zksamples.db")));
        DbSettings s;
        s.driver = DbDriver::PostgreSql;
        s.database = pg.name();
        // Host, port and user are read back from the files the command wrote, so opening the
        // connection tests those entries too. The user is in zks_db.ini, apart from the rest.
        s.host = profile::readString(m_libs, u"DATABASE"_qs, u"Host"_qs, QString(), ini);
        s.port = profile::readInt(m_libs, u"DATABASE"_qs, u"Port"_qs, 0, ini);
        s.user =
            profile::readString(m_libs, u"DATABASE"_qs, u"User"_qs, QString(), p + QStringLiteral("/etc/zks_db.ini"));
        DbConnection cp;
        QVERIFY(cp.open(s));
        QCOMPARE(dump(cp), rows);
    }

    // --lang 1 has to reach the rows themselves, so the text columns of the demo tables are
    // searched for Chinese characters.
    void anEnglishRootHasEnglishNames()
    {
        const QString root = m_dir.filePath(QStringLiteral("english"));
        QCOMPARE(mkroot({QStringLiteral("--root"), root, QStringLiteral("--rows"), QStringLiteral("400"),
                         QStringLiteral("--lang"), QStringLiteral("1")}),
                 0);
        DbConnection conn;
        QVERIFY(conn.open(sqliteAt(root)));
        // The basic block of CJK ideographs; 男, for example, is 7537 and lies inside it.
        static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        for (const char* sql :
             {"select chr_typename as v from sample_type", "select chr_containername as v from container_type",
              "select chr_projectname as v from project_info", "select chr_freezername as v from freezer_info",
              "select distinct chr_sex as v from sample_info", "select distinct chr_hospital as v from sample_info",
              "select distinct chr_department as v from sample_info",
              "select distinct chr_disease as v from sample_info", "select distinct chr_region as v from sample_info",
              "select distinct chr_operator as v from sample_info",
              "select distinct chr_remark as v from sample_info"}) {
            const QSet<QString> texts = distinctTexts(conn, QLatin1String(sql));
            // More than one distinct value is asked for, so an empty table or a column with a
            // single value cannot pass as English.
            QVERIFY2(texts.size() > 1, sql);
            for (const QString& text : texts)
                QVERIFY2(!text.contains(chinese), qPrintable(QLatin1String(sql) + QStringLiteral(": ") + text));
        }
        // The messy values stay: blanks, an inner space, an apostrophe.
        QVERIFY(distinctTexts(conn, QStringLiteral("select distinct chr_remark as v from sample_info"))
                    .contains(QStringLiteral("A B")));
        QVERIFY(distinctTexts(conn, QStringLiteral("select distinct chr_hospital as v from sample_info"))
                    .contains(QStringLiteral("St. Mary's Hospital")));
    }

    // A database that holds samples, or a root's existing SQLite file, is only replaced when told;
    // a refusal changes nothing, not even the root's files.
    void replacesDataOnlyWhenTold_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("sqlite") << false << false;
        // Returning here leaves the SQLite row in the table, so the test still runs without a
        // server.
        if (!test::driverWanted(DbDriver::PostgreSql))
            return;
        QTest::newRow("postgresql") << true << false;
        // Without samples the second run must succeed though --replace is not given. SQLite has no
        // such row, as there the existing file is reason enough to refuse.
        QTest::newRow("postgresql, sample_info without rows") << true << true;
    }

    // Makes 50 rows, then asks for 20 on the same data. The row count tells which run the database
    // holds: 50 after a refusal, 20 after a replacement.
    void replacesDataOnlyWhenTold()
    {
        QFETCH(bool, postgres);
        QFETCH(bool, emptied);
        // The function runs once per data row in the same m_dir, so the counter gives each run its
        // own folder (replace-1, replace-2); an earlier run's root would be met as an existing
        // one.
        static int serial = 0;
        const QString base = m_dir.filePath(QStringLiteral("replace-%1").arg(++serial));
        // A pointer, so that a SQLite run creates no server database. It lives to the end of the
        // function, past the last count.
        std::unique_ptr<test::PgDatabase> pg;
        QStringList database;
        if (postgres) {
            pg = std::make_unique<test::PgDatabase>();
            QVERIFY(pg->isValid());
            database = {QStringLiteral("--driver"), QStringLiteral("postgresql"), QStringLiteral("--pg"),
                        pg->connInfo()};
        }
        // For SQLite the database list is empty and the command falls back to its default driver.
        const auto arguments = [&](const QString& root, int rows) {
            return QStringList{QStringLiteral("--root"), root, QStringLiteral("--rows"), QString::number(rows)} +
                   database;
        };
        const QString first = base + QStringLiteral("/first");
        QCOMPARE(mkroot(arguments(first, 50)), 0);
        DbSettings settings = sqliteAt(first);
        if (postgres) {
            settings.driver = DbDriver::PostgreSql;
            settings.database = pg->name();
            settings.host = demo::connInfoValue(pg->connInfo(), QStringLiteral("host"));
            settings.port = demo::connInfoValue(pg->connInfo(), QStringLiteral("port")).toInt();
            settings.user = demo::connInfoValue(pg->connInfo(), QStringLiteral("user"));
        }
        // Opens a connection for each count and lets it go on return, so the test holds none while
        // the command works on the database. -1 means it could not be opened and equals neither 50
        // nor 20.
        const auto samples = [&] {
            DbConnection conn;
            if (!conn.open(settings))
                return -1;
            Recordset rs;
            rs.open(QStringLiteral("select count(*) as num_num from sample_info"), conn);
            return rs.field(QStringLiteral("num_num")).toInt();
        };
        if (emptied) {
            // The block ends this connection's scope before the command runs again.
            DbConnection conn;
            QVERIFY(conn.open(settings));
            conn.execute(QStringLiteral("delete from sample_info"));
        }
        // SQLite: the same root again; PostgreSQL: the next workstation's root on the same database.
        const QString target = postgres ? base + QStringLiteral("/second") : first;
        const QString settingsFile = first + QStringLiteral("/etc/zks_11004.ini");
        // A mark set between the two runs: finding it after the refusal shows that the file was
        // not written anew. It lies in the first root for both engines.
        QVERIFY(profile::writeString(m_libs, u"Test"_qs, u"Kept"_qs, u"1"_qs, settingsFile));

        QString output;
        if (emptied) {
            QCOMPARE(mkroot(arguments(target, 20), &output), 0);
            QCOMPARE(samples(), 20);
            return;
        }
        QCOMPARE(mkroot(arguments(target, 20), &output), 1);
        QVERIFY2(output.contains(u"--replace"_qs), qPrintable(output));
        // The message must name what stands in the way, the table on PostgreSQL and the file on
        // SQLite.
        QVERIFY2(output.contains(postgres ? u"sample_info"_qs : u"zksamples.db"_qs), qPrintable(output));
        QCOMPARE(samples(), 50);
        QCOMPARE(profile::readString(m_libs, u"Test"_qs, u"Kept"_qs, QString(), settingsFile), u"1"_qs);
        // The refusal has to come before the second root's folder is created. On SQLite the target
        // is the first root, which exists anyway.
        QVERIFY(!postgres || !QFileInfo::exists(target));

        // The same call with --replace added. 20 rows and not 70 shows that the old ones are gone.
        QCOMPARE(mkroot(arguments(target, 20) << QStringLiteral("--replace"), &output), 0);
        QCOMPARE(samples(), 20);
    }

    // A folder that is a suite root already, whatever database it names, is left alone unless told; told, the
    // login of another user and the module's settings stay as the site set them.
    void keepsAnExistingRoot_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("user");
        // Whether the login file survives --replace. zks is the user the command writes itself, so
        // a login of that name is made anew, while one of another name stays.
        QTest::addColumn<bool>("kept");
        QTest::newRow("SQLite root, its own login") << u"sqlite"_qs << u"zks"_qs << false;
        QTest::newRow("SQLite root, a login set by hand") << u"sqlite"_qs << u"lab_reader"_qs << true;
        QTest::newRow("root naming PostgreSQL") << u"postgresql"_qs << u"lab_reader"_qs << true;
    }

    void keepsAnExistingRoot()
    {
        QFETCH(QString, driver);
        QFETCH(QString, user);
        QFETCH(bool, kept);
        // Driver and user together differ in each data row, so their hash gives each run its own
        // folder.
        const QString root = m_dir.filePath(u"existing-"_qs + QString::number(qHash(driver + user)));
        QCOMPARE(mkroot({u"--root"_qs, root, u"--rows"_qs, u"30"_qs}), 0);
        const QString ini = root + u"/etc/zksamples.ini"_qs;
        const QString login = root + u"/etc/zks_db.ini"_qs;
        if (driver == u"postgresql"_qs) {
            // As a workstation's root on the lab's server is set up: its settings name the server, no SQLite file.
            QVERIFY(profile::writeString(m_libs, u"DATABASE"_qs, u"Driver"_qs, driver, ini));
            QVERIFY(profile::writeString(m_libs, u"DATABASE"_qs, u"Database"_qs, u"zksamples"_qs, ini));
            QVERIFY(profile::writeString(m_libs, u"DATABASE"_qs, u"Host"_qs, u"db.lab"_qs, ini));
            // With the file gone only the settings mark this as a root, so the refusal cannot rest
            // on an existing SQLite database.
            QVERIFY(QFile::remove(root + u"/data/zksamples.db"_qs));
        }
        QVERIFY(profile::writeString(m_libs, u"DATABASE"_qs, u"User"_qs, user, login));
        QVERIFY(profile::writeString(m_libs, u"DATABASE"_qs, u"Password"_qs, u"the site's own"_qs, login));
        // Sets 0600 whatever mode the writes above left, so the snapshot records a known one.
        QVERIFY(QFile::setPermissions(login, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(profile::writeString(m_libs, u"Test"_qs, u"Kept"_qs, u"1"_qs, root + u"/etc/zks_11004.ini"_qs));
        // Taken after the last edit by hand, as the checks after both runs compare with this
        // state.
        const QMap<QString, QByteArray> before = snapshot(root);

        QString output;
        QCOMPARE(mkroot({u"--root"_qs, root, u"--rows"_qs, u"20"_qs}, &output), 1);
        QVERIFY2(output.contains(ini) && output.contains(u"--replace"_qs), qPrintable(output));
        // Equal maps mean that no file was added, removed, changed or given another mode.
        QCOMPARE(snapshot(root), before);

        // No --driver here, so a root that named PostgreSQL turns into a SQLite one.
        QCOMPARE(mkroot({u"--root"_qs, root, u"--rows"_qs, u"20"_qs, u"--replace"_qs}, &output), 0);
        QCOMPARE(profile::readString(m_libs, u"DATABASE"_qs, u"Driver"_qs, QString(), ini), u"sqlite"_qs);
        QCOMPARE(profile::readString(m_libs, u"Test"_qs, u"Kept"_qs, QString(), root + u"/etc/zks_11004.ini"_qs),
                 u"1"_qs);
        const QString password = profile::readString(m_libs, u"DATABASE"_qs, u"Password"_qs, QString(), login);
        QCOMPARE(profile::readString(m_libs, u"DATABASE"_qs, u"User"_qs, QString(), login), kept ? user : u"zks"_qs);
        // Checks both ways: with kept false the password must have been replaced, not merely be
        // allowed to differ.
        QCOMPARE(password == u"the site's own"_qs, kept);
        // The snapshot value includes the mode, so a kept login also has to keep its 0600.
        QCOMPARE(snapshot(root).value(u"etc/zks_db.ini"_qs) == before.value(u"etc/zks_db.ini"_qs), kept);
        QCOMPARE(output.contains(u"kept the login of %1 (user %2)"_qs.arg(login, user)), kept);
        DbConnection conn;
        QVERIFY(conn.open(sqliteAt(root)));
        QCOMPARE(distinctTexts(conn, u"select count(*) as v from sample_info"_qs), QSet<QString>{u"20"_qs});
    }

    // A root's files are written only as regular files: one that is a link is neither written through (the
    // password would land in what it names) nor replaced, nor is a FIFO; the command says which and fails.
    void refusesRootFilesThatAreNoRegularFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::newRow("credentials, link to a file") << u"etc/zks_db.ini"_qs << u"link"_qs;
        // Opening such a link for writing would create the file it names, so this case needs its
        // own check.
        QTest::newRow("credentials, dangling link") << u"etc/zks_db.ini"_qs << u"dangling"_qs;
        QTest::newRow("settings, link to a file") << u"etc/zksamples.ini"_qs << u"link"_qs;
        QTest::newRow("language file, FIFO") << u"language/1/zks_11004.txt"_qs << u"fifo"_qs;
    }

    void refusesRootFilesThatAreNoRegularFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        const QString root = m_dir.filePath(QStringLiteral("planted-") + QString::number(qHash(file + kind)));
        const QString planted = root + u'/' + file;
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere-") + QString::number(qHash(file + kind)));
        // The root holds nothing but the planted entry, so there is no earlier data that could
        // cause the refusal instead.
        QVERIFY(QDir().mkpath(QFileInfo(planted).absolutePath()));
        const QByteArray old = QByteArrayLiteral("root:x:0:0:root:/root:/bin/bash\n");
        if (kind == u"fifo"_qs) {
            QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
        } else {
            if (kind == u"link"_qs) {
                // The QFile closes at the end of this block, so its bytes are on disk before the
                // command runs.
                QFile target(elsewhere);
                QVERIFY(target.open(QIODevice::WriteOnly) && target.write(old) == old.size());
            }
            // The first argument is what the link names, the second the link itself. It needs no
            // existing target, which is how the dangling case comes about.
            QVERIFY(QFile::link(elsewhere, planted));
        }
        QString output;
        // A plain open of a FIFO for writing waits for a reader, so a command that tried it would
        // hit the time limit in mkroot() and give -1, not 1.
        QCOMPARE(mkroot({QStringLiteral("--root"), root, QStringLiteral("--rows"), QStringLiteral("10")}, &output), 1);
        QVERIFY2(output.contains(planted) && output.contains(kind == u"fifo"_qs ? u"FIFO"_qs : u"symbolic link"_qs),
                 qPrintable(output));
        if (kind == u"fifo"_qs) {
            struct stat st = {};
            QCOMPARE(::lstat(QFile::encodeName(planted).constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        } else {
            // Had the link been replaced by a regular file, its target would be empty here.
            QCOMPARE(QFile::symLinkTarget(planted), elsewhere);
            QFile target(elsewhere);
            if (kind == u"link"_qs) {
                QVERIFY(target.open(QIODevice::ReadOnly));
                QCOMPARE(target.readAll(), old);
            } else {
                // A write through the dangling link would have brought this file into being.
                QVERIFY(!target.exists());
            }
        }
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no root") << QStringList{u"--rows"_qs, u"10"_qs};
        QTest::newRow("stray argument") << QStringList{u"--root"_qs, u"x"_qs, u"y"_qs};
        QTest::newRow("rows not a number") << QStringList{u"--root"_qs, u"x"_qs, u"--rows"_qs, u"many"_qs};
        QTest::newRow("unknown driver") << QStringList{u"--root"_qs, u"x"_qs, u"--driver"_qs, u"oracle"_qs};
        QTest::newRow("postgresql without --pg")
            << QStringList{u"--root"_qs, u"x"_qs, u"--driver"_qs, u"postgresql"_qs};
    }

    void refusesBadArguments()
    {
        QFETCH(QStringList, arguments);
        // The rows use the relative root x, and the child inherits the current folder. A root made
        // by mistake thus lands in the temporary folder, where the last check looks for it.
        QDir::setCurrent(m_dir.path());
        QString output;
        // 64 stands for a wrong command line, apart from the 1 of a refusal over what is on disk.
        QCOMPARE(mkroot(arguments, &output), 64);
        // Expected in each case, even where the fault lies in another argument.
        QVERIFY(output.contains(u"--root"_qs));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x"))));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMkroot)
#include "tst_mkroot.moc"
