#include "platform/database.h"
#include "services/env.h"
#include "testroot.h"

#include <QtTest>

using namespace zks;

class TestEnv : public QObject
{
    Q_OBJECT

private slots:
    void initOpensTheDemoDatabase()
    {
        test::TestRoot root(test::optionsFor(DbDriver::Sqlite, nullptr, 500));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);
        Env& env = Env::instance();
        QCOMPARE(env.AppPath(), root.path());
        Recordset rs;
        rs.open(QStringLiteral("select count(*) as num_num from sample_info"), env.Conn());
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("num_num")).toInt(), 500);
    }

    void initFailsOnAMissingRoot()
    {
        qputenv("ZKS_ROOT", "/nonexistent/zks-root");
        QVERIFY(Env::instance().Init() < 0);
        QVERIFY(Env::instance().lastError().contains(QStringLiteral("/nonexistent/zks-root")));
    }
};

QTEST_GUILESS_MAIN(TestEnv)
#include "tst_env.moc"
