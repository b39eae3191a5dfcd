#include "services/env.h"

#include "platform/codepage.h"
#include "platform/processlog.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/suiteroot.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace zks {
namespace {
const QString Source = QStringLiteral("Env-Init");
}

Env& Env::instance()
{
    // Never destroyed: Qt's database registry may be gone before static destructors run,
    // and the program terminates the environment explicitly at shutdown.
    static Env* env = new Env;
    return *env;
}

qint32 Env::fail(qint32 status, const QString& reason)
{
    m_lastError = reason;
    processLog().write(1, Source, reason);
    std::fprintf(stderr, "zks_11004: %s\n", reason.toLocal8Bit().constData());
    return status;
}

qint32 Env::Init()
{
    Terminate();
    m_lastError.clear();
    m_root = suite::rootPath();
    m_hostName = suite::hostName();
    if (!QFileInfo(m_root).isDir())
        return fail(-1, QStringLiteral("suite root not found: ") + m_root);

    const QString ini = localPath(QStringLiteral("\\etc\\zksamples.ini"));
    if (!QFileInfo(ini).isReadable())
        return fail(-2, QStringLiteral("settings file not readable: ") + ini);

    const QString section = QStringLiteral("SYSTEM");
    const int level = profile::readInt(section, QStringLiteral("LogLevel"), 1, ini);
    processLog().configure(localPath(QStringLiteral("\\log")), level);

    const QString codePage = profile::readString(section, QStringLiteral("CodePage"), QStringLiteral("GBK"), ini);
    if (!codepage::setActive(codePage)) {
        codepage::setActive(QStringLiteral("GBK"));
        processLog().write(1, Source, QStringLiteral("unknown CodePage '%1' in %2, using GBK").arg(codePage, ini));
    }

    const QString db = QStringLiteral("DATABASE");
    DbSettings settings;
    bool known = true;
    const QString driver = profile::readString(db, QStringLiteral("Driver"), QStringLiteral("sqlite"), ini);
    settings.driver = driverFromName(driver, &known);
    if (!known)
        return fail(-3, QStringLiteral("unknown database Driver '%1' in %2").arg(driver, ini));
    settings.database = profile::readString(db, QStringLiteral("Database"), QString(), ini);
    settings.host = profile::readString(db, QStringLiteral("Host"), QString(), ini);
    settings.port = profile::readInt(db, QStringLiteral("Port"), 5432, ini);
    settings.dsn = profile::readString(db, QStringLiteral("DSN"), QStringLiteral("zksamples"), ini);

    QString target;
    if (settings.driver == DbDriver::Sqlite) {
        if (settings.database.isEmpty())
            settings.database = QStringLiteral("\\data\\zksamples.db");
        if (!QFileInfo(settings.database).isAbsolute())
            settings.database = localPath(settings.database);
        target = settings.database;
        if (!QFileInfo(target).isFile())
            return fail(-4, QStringLiteral("database file not found: ") + target);
    } else {
        char buffer[profile::BufferSize] = {};
        zks_db_getuserA(buffer, profile::BufferSize);
        settings.user = codepage::fromBuffer(buffer, profile::BufferSize).trimmed();
        zks_db_getpwdA(buffer, profile::BufferSize);
        settings.password = codepage::fromBuffer(buffer, profile::BufferSize).trimmed();
        processLog().setSecrets({settings.password});
        target = settings.driver == DbDriver::Odbc ? QStringLiteral("ODBC data source ") + settings.dsn
                                                   : QStringLiteral("PostgreSQL database %1 on %2:%3")
                                                         .arg(settings.database, settings.host)
                                                         .arg(settings.port);
    }

    QString error;
    if (!m_conn.open(settings, &error))
        return fail(-5, QStringLiteral("cannot open %1: %2").arg(target, error.trimmed()));
    m_initialised = true;
    return 0;
}

QString Env::AppPath() const
{
    return m_root;
}

QString Env::HostName() const
{
    return m_hostName;
}

DbConnection& Env::Conn()
{
    return m_conn;
}

void Env::WriteLog(qint16 level, const QString& source, const QString& message)
{
    processLog().write(level, source, message);
}

void Env::Terminate()
{
    m_conn.close();
    m_initialised = false;
}

QString Env::localPath(const QString& relative) const
{
    return suite::localPath(m_root, relative);
}

} // namespace zks
