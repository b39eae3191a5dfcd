#include "services/env.h"

#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "platform/settingkeys.h"
#include "platform/suiteroot.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace zks {
namespace {
const QString Source = QStringLiteral("Env-Init");
}

Env::~Env()
{
    Terminate();
}

qint32 Env::fail(qint32 status, const QString& reason)
{
    // Masked once, before the text is stored, so that lastError(), the log and stderr carry the
    // same text without the registered secrets.
    m_lastError = m_libs.log().mask(reason);
    m_libs.log().write(1, Source, m_lastError);
    std::fprintf(stderr, "zks_11004: %s\n", m_lastError.toLocal8Bit().constData());
    return status;
}

CountMethod countMethodFromName(const QString& name, bool* ok)
{
    // Case and outer blanks do not matter: " Grouped " names Grouped. An empty value counts as
    // valid and means Statements, whereas an unknown word also gives Statements but sets ok to
    // false.
    const QString n = name.trimmed().toLower();
    if (ok)
        *ok = n.isEmpty() || n == QLatin1String("statements") || n == QLatin1String("grouped") ||
              n == QLatin1String("auto");
    if (n == QLatin1String("grouped"))
        return CountMethod::Grouped;
    return n == QLatin1String("auto") ? CountMethod::Auto : CountMethod::Statements;
}

QString countMethodName(CountMethod method)
{
    switch (method) {
    case CountMethod::Grouped:
        return QStringLiteral("grouped");
    case CountMethod::Auto:
        return QStringLiteral("auto");
    case CountMethod::Statements:
        break;
    }
    return QStringLiteral("statements");
}

bool Env::storeCountMethod(CountMethod method)
{
    m_countMethod = method;
    const QString ini = localPath(QString::fromLatin1(settings::SuiteFile));
    const Result<void> written = settings::write(m_libs, settings::CountMethod, countMethodName(method), ini);
    if (written)
        return true;
    WriteLog(1, QStringLiteral("Env-storeCountMethod"), QStringLiteral("cannot write CountMethod to ") + ini);
    return false;
}

void Env::setDatabaseUse(DatabaseUse use, const QString& targetSession)
{
    m_use = use;
    m_targetSession = targetSession;
}

Result<TargetSession> Env::targetSessionOf(const profile::Snapshot& settingsFile, const DbSettings& db) const
{
    // A program that writes takes the server that takes writes when there are several; with one it takes that
    // one, so that a run can say the database is read-only rather than fail to connect.
    if (m_use == DatabaseUse::Writes)
        return db.host.contains(QLatin1Char(',')) ? TargetSession::ReadWrite : TargetSession::Any;
    if (!m_targetSession.isEmpty()) {
        const Result<TargetSession> chosen = targetSessionFromName(m_targetSession);
        if (!chosen)
            return zks::fail(QStringLiteral("target session '%1'").arg(m_targetSession), chosen.failure().why);
        return chosen;
    }
    const QString named = settings::read(settingsFile, settings::TargetSession);
    const Result<TargetSession> chosen = targetSessionFromName(named);
    if (!chosen)
        return zks::fail(QStringLiteral("TargetSession '%1'").arg(named), chosen.failure().why);
    return chosen;
}

qint32 Env::Init()
{
    Terminate();
    m_lastError.clear();
    m_hostName = suite::hostName(m_libs.environment().hostName);
    if (!QFileInfo(m_libs.root()).isDir())
        return fail(-1, QStringLiteral("suite root not found: ") + m_libs.root());
    // Errors until the settings are read go to the root's log at the default level.
    m_libs.log().configure(localPath(QStringLiteral("\\log")), 1);

    const QString ini = localPath(QString::fromLatin1(settings::SuiteFile));
    // One read of the file: every setting comes from the same state of it.
    const RegularFile iniFile = RegularFile::read(ini);
    if (iniFile.status == RegularFile::Status::Missing)
        return fail(-2, QStringLiteral("settings file not found: ") + ini);
    if (iniFile.status == RegularFile::Status::Refused)
        return fail(-2, QStringLiteral("settings file not readable: ") + iniFile.reason);
    const profile::Snapshot settingsFile = profile::Snapshot::fromBytes(m_libs, iniFile.bytes);

    QString levelText;
    const std::optional<qint32> level = settings::readChecked(settingsFile, settings::LogLevel, &levelText);
    m_libs.log().configure(localPath(QStringLiteral("\\log")), level.value_or(settings::LogLevel.fallback));
    if (!level)
        m_libs.log().write(1, Source,
                           QStringLiteral("LogLevel '%1' in %2 is not a number, using 1").arg(levelText, ini));

    const QString codePage = settings::read(settingsFile, settings::CodePage);
    if (!m_libs.codePage().setName(codePage)) {
        const QString fallback = settings::fallbackText(settings::CodePage);
        m_libs.codePage().setName(fallback);
        m_libs.log().write(1, Source,
                           QStringLiteral("unknown CodePage '%1' in %2, using %3").arg(codePage, ini, fallback));
    }

    const QString methodText = settings::read(settingsFile, settings::CountMethod);
    bool methodOk = true;
    m_countMethod = countMethodFromName(methodText, &methodOk);
    if (!methodOk)
        m_libs.log().write(1, Source,
                           QStringLiteral("unknown CountMethod '%1' in %2, using statements").arg(methodText, ini));

    DbSettings db;
    const QString driver = settings::read(settingsFile, settings::Driver);
    const Result<DbDriver> known = driverFromName(driver);
    if (!known)
        return fail(-3, QStringLiteral("unknown database Driver '%1' in %2").arg(driver, ini));
    db.driver = *known;
    db.database = settings::read(settingsFile, settings::Database);
    db.host = settings::read(settingsFile, settings::Host);
    db.dsn = settings::read(settingsFile, settings::Dsn);
    if (db.driver == DbDriver::PostgreSql) {
        QString portText;
        const std::optional<qint32> port = settings::readChecked(settingsFile, settings::Port, &portText);
        // Several hosts may each have a port of their own: a list is no number, and the number read of it would
        // be its first port alone.
        const QString ports = portText.contains(QLatin1Char(',')) || !port ? portText : QString::number(*port);
        if (const Result<void> servers = setServers(db, db.host, ports); !servers)
            return fail(-3, QStringLiteral("%1 in %2").arg(servers.failure().text(), ini));
        const Result<TargetSession> target = targetSessionOf(settingsFile, db);
        if (!target)
            return fail(-3, QStringLiteral("%1 in %2").arg(target.failure().text(), ini));
        db.targetSession = *target;
    }

    // The login comes from the credential service. The embedded database needs none, but a
    // password that exists is masked in the log all the same.
    const QString credentials = localPath(QString::fromLatin1(settings::CredentialsFile));
    if (db.driver != DbDriver::Sqlite || QFileInfo::exists(credentials)) {
        char buffer[profile::BufferSize] = {};
        const qint32 userStatus = zks_db_getuserA(m_libs, buffer, profile::BufferSize);
        db.user = m_libs.codePage().fromBuffer(buffer, profile::BufferSize).trimmed();
        std::memset(buffer, 0, sizeof buffer);
        const qint32 passwordStatus = zks_db_getpwdA(m_libs, buffer, profile::BufferSize);
        db.password = m_libs.codePage().fromBuffer(buffer, profile::BufferSize).trimmed();
        std::memset(buffer, 0, sizeof buffer);
        m_libs.log().addSecret(db.password);
        if (db.driver != DbDriver::Sqlite) {
            if (userStatus == CredentialsRefused)
                return fail(-6, QStringLiteral("credentials file refused: %1 is open to group or others (mode must "
                                               "be 0600)")
                                    .arg(credentials));
            if (userStatus == CredentialsNotAFile)
                return fail(-6, QStringLiteral("credentials file refused: %1 is not a regular file of at most 4 MiB")
                                    .arg(credentials));
            if (passwordStatus == CredentialsTooLong)
                return fail(-6, QStringLiteral("credentials refused: the Password in %1 is longer than %2 bytes, "
                                               "more than the suite can pass on whole")
                                    .arg(credentials)
                                    .arg(profile::BufferSize - 1));
            if (passwordStatus == CredentialsBlankEnds)
                return fail(-6, QStringLiteral("credentials refused: the Password in %1 begins or ends with a "
                                               "blank, which the suite cannot pass on")
                                    .arg(credentials));
        }
    }

    QString target;
    if (db.driver == DbDriver::Sqlite) {
        if (db.database.isEmpty())
            db.database = QStringLiteral("\\data\\zksamples.db");
        if (!QFileInfo(db.database).isAbsolute())
            db.database = localPath(db.database);
        target = db.database;
        if (!QFileInfo(target).isFile())
            return fail(-4, QStringLiteral("database file not found: ") + target);
    } else {
        target = db.driver == DbDriver::Odbc
                     ? QStringLiteral("ODBC data source ") + db.dsn
                     : QStringLiteral("PostgreSQL database %1 on %2").arg(db.database, serversText(db));
    }

    if (const Result<void> opened = m_conn.open(db); !opened)
        return fail(
            -5,
            QStringLiteral("cannot open %1 (settings in %2): %3").arg(target, ini, opened.failure().text().trimmed()));
    m_initialised = true;
    return 0;
}

QString Env::AppPath() const
{
    return m_libs.root();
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
    m_libs.log().write(level, source, message);
}

void Env::Terminate()
{
    // Also runs when nothing was opened, as on the first Init(). The log configuration, host name
    // and last error are left as they are, so a failure can still be read afterwards.
    m_conn.close();
    m_initialised = false;
}

QString Env::localPath(const QString& relative) const
{
    return m_libs.localPath(relative);
}

} // namespace zks
