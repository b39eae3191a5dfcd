#pragma once

#include "platform/database.h"
#include "platform/suitelibs.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"

#include <QtTest>

#include <memory>

namespace zks::test {

/// The database drivers the tests run on: SQLite always, PostgreSQL when $ZKS_TEST_PG names a server.
inline QStringList testDrivers()
{
    QStringList drivers;
    for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql})
        if (driverWanted(driver))
            drivers << driverName(driver);
    return drivers;
}

/// A demo suite root on one driver with Env initialised on it and the language service open.
class DemoDatabase final
{
public:
    explicit DemoDatabase(const QString& driverName, qint64 rows = 60)
    {
        const DbDriver driver = driverFromName(driverName).value();
        if (driver == DbDriver::PostgreSql) {
            m_pg = std::make_unique<PgDatabase>();
            if (!m_pg->isValid()) {
                m_error = QStringLiteral("no PostgreSQL database");
                return;
            }
        }
        m_root = std::make_unique<TestRoot>(optionsFor(driver, m_pg.get(), rows));
        if (!m_root->isValid()) {
            m_error = m_root->error();
            return;
        }
        if (m_root->initEnv() < 0) {
            m_error = m_root->env().lastError();
            return;
        }
        openLanguage();
        m_valid = true;
    }
    Q_DISABLE_COPY_MOVE(DemoDatabase)

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    TestRoot& root() { return *m_root; }

    /// Runs statements on the suite connection; false (with a warning) when one fails.
    bool exec(const QStringList& statements)
    {
        for (const QString& sql : statements) {
            try {
                m_root->env().Conn().execute(sql);
            } catch (const std::exception& e) {
                qWarning("%s: %s", qPrintable(sql), e.what());
                return false;
            }
        }
        return true;
    }
    /// Replaces the language file and opens the language service on it again.
    void setLanguage(const QStringList& lines)
    {
        m_root->writeLanguage(0, lines);
        openLanguage();
    }

private:
    void openLanguage()
    {
        char message[128] = {};
        zks_lang_open_proa(m_root->libs(), "zks_11004", message, sizeof message);
    }

    std::unique_ptr<PgDatabase> m_pg; // dropped after the root has let go of it
    std::unique_ptr<TestRoot> m_root;
    QString m_error;
    bool m_valid = false;
};

} // namespace zks::test
