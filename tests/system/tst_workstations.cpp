// Several workstations, each a zks_headless process with a root of its own and its own host name,
// run statistics at the same time on one suite database.
#include "platform/database.h"
#include "services/env.h"
#include "testroot.h"
#include "workstation.h"

#include <QFile>
#include <QtTest>

using namespace zks;
using namespace zks::test;
using headless::ResultRow;

namespace {

struct Racer
{
    QString host;
    QStringList pairs; ///< taken in turn, so that consecutive runs write different rows
};

// Host names that share a prefix, and one with an apostrophe, since the host name is all that
// keeps the rows apart.
const QList<Racer>& racers()
{
    static const QList<Racer> list = {
        {QStringLiteral("lab-1"), {QStringLiteral("样品类型,容器"), QStringLiteral("来源医院,性别")}},
        {QStringLiteral("lab-10"), {QStringLiteral("容器,样品类型"), QStringLiteral("科室,疾病")}},
        {QStringLiteral("O'Brien-pc"), {QStringLiteral("来源医院,科室"), QStringLiteral("项目,样品类型")}},
        {QStringLiteral("lab-4"), {QStringLiteral("冰箱,样品类型"), QStringLiteral("疾病,区域")}},
    };
    return list;
}

const QString Bystander = QStringLiteral("archive-pc");
constexpr int Runs = 6;

QStringList pairArguments(const QStringList& pairs)
{
    QStringList arguments;
    for (const QString& p : pairs)
        arguments << QStringLiteral("--pair") << p;
    return arguments;
}

QString fieldsText(const QMap<QString, QString>& fields)
{
    QStringList parts;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QStringLiteral("  "));
}

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT

private slots:
    void runsAtOnceKeepToTheirOwnRows_data()
    {
        // A file on a share that the workstations open together, and a server.
        addDriverRows({DbDriver::Sqlite, DbDriver::PostgreSql});
    }

    void runsAtOnceKeepToTheirOwnRows()
    {
        QFETCH(int, driver);
        std::unique_ptr<PgDatabase> pg;
        if (driver == int(DbDriver::PostgreSql)) {
            pg = std::make_unique<PgDatabase>();
            QVERIFY(pg->isValid());
        }
        TestRoot server(optionsFor(DbDriver(driver), pg.get(), 400));
        QVERIFY2(server.isValid(), qPrintable(server.error()));

        // Every workstation has a root of its own that points at the one database.
        std::vector<std::unique_ptr<TestRoot>> roots;
        for (qsizetype i = 0; i < racers().size(); ++i) {
            demo::RootOptions options = optionsFor(DbDriver(driver), pg.get(), 0);
            options.createDatabase = false;
            roots.push_back(std::make_unique<TestRoot>(options));
            QVERIFY2(roots.back()->isValid(), qPrintable(roots.back()->error()));
            if (driver == int(DbDriver::Sqlite))
                QVERIFY(roots.back()->writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Database"),
                                                        server.file(QStringLiteral("data/zksamples.db"))));
        }

        // A fifth workstation ran earlier; nobody else may touch its rows.
        const HeadlessProcess earlier =
            runHeadless(server.path(), Bystander, {QStringLiteral("--pair"), QStringLiteral("项目,容器")});
        QVERIFY2(earlier.exitCode == 0, qPrintable(earlier.err));
        QCOMPARE(server.initEnv(), 0);
        const QList<ResultRow> bystanderRows = headless::storedRows(server.env().Conn(), Bystander);
        QVERIFY(!bystanderRows.isEmpty());

        QTemporaryDir gate;
        const QString go = gate.filePath(QStringLiteral("go"));
        std::vector<std::unique_ptr<QProcess>> processes;
        for (qsizetype i = 0; i < racers().size(); ++i)
            processes.push_back(
                startHeadless(roots.at(i)->path(), racers().at(i).host,
                              pairArguments(racers().at(i).pairs) +
                                  QStringList{QStringLiteral("--repeat"), QString::number(Runs),
                                              QStringLiteral("--digest"), QStringLiteral("--start-when"), go}));
        // All of them loaded and waiting: let them go together.
        for (const auto& p : processes) {
            QByteArray out;
            while (!out.contains("ready\n") && p->waitForReadyRead(30000))
                out = p->peek(4096);
            QVERIFY2(out.contains("ready\n"), qPrintable(QString::fromLocal8Bit(p->readAllStandardError())));
        }
        QFile(go).open(QIODevice::WriteOnly);

        QList<QPair<qint64, qint64>> spans[4];
        qsizetype stored = 0;
        for (qsizetype i = 0; i < racers().size(); ++i) {
            const QString& host = racers().at(i).host;
            const HeadlessProcess p = finishHeadless(*processes.at(i));
            QVERIFY2(p.finished, qPrintable(host + QStringLiteral(" did not finish")));
            QVERIFY2(p.exitCode == 0, qPrintable(host + QStringLiteral(": ") + p.err));
            QCOMPARE(p.runs.size(), Runs);
            for (const auto& run : p.runs) {
                // Each process checked its own rows and its report against its run; the lines agree.
                QVERIFY2(run.value(QStringLiteral("result")) == QStringLiteral("ok"), qPrintable(fieldsText(run)));
                QCOMPARE(run.value(QStringLiteral("host")), host);
                QCOMPARE(run.value(QStringLiteral("stored")), run.value(QStringLiteral("written")));
                QVERIFY(run.value(QStringLiteral("report"))
                            .endsWith(QLatin1Char('/') + run.value(QStringLiteral("written"))));
                spans[i] << qMakePair(run.value(QStringLiteral("began")).toLongLong(),
                                      run.value(QStringLiteral("ended")).toLongLong());
            }
            // What stays is exactly the host's last run.
            const QList<ResultRow> rows = headless::storedRows(server.env().Conn(), host);
            stored += rows.size();
            QCOMPARE(QStringLiteral("%1:%2").arg(rows.size()).arg(headless::digest(rows)),
                     p.runs.last().value(QStringLiteral("written")));
        }
        QCOMPARE(headless::storedRows(server.env().Conn(), Bystander), bystanderRows);
        Recordset all;
        all.open(QStringLiteral("select count(*) as num_num from temp_11004"), server.env().Conn());
        QCOMPARE(all.field(QStringLiteral("num_num")).toLongLong(), stored + bystanderRows.size());
        all.close();

        // The runs did overlap: every workstation ran while another one did.
        for (int i = 0; i < 4; ++i) {
            bool overlapped = false;
            for (int k = 0; k < 4 && !overlapped; ++k)
                for (const auto& a : spans[i])
                    for (const auto& b : spans[k])
                        overlapped = overlapped || (k != i && a.first < b.second && b.first < a.second);
            QVERIFY2(overlapped, qPrintable(racers().at(i).host + QStringLiteral(" ran alone")));
        }
        server.env().Terminate();
    }
};

QTEST_GUILESS_MAIN(TestWorkstations)
#include "tst_workstations.moc"
