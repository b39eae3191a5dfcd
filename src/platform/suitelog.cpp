/*
 * Appends log entries, one line each, to a file named after the local date. configure() has to
 * supply a folder first, since write() drops every entry while the folder is empty. An accepted
 * entry gets its source and message masked, then escaped, and is handed to appendToOwnedFile()
 * under the mutex. That mutex is not recursive, so code already holding it calls maskLocked() and
 * not mask().
 */
#include "platform/suitelog.h"

#include "platform/ownedfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace zks {

void SuiteLog::configure(const QString& folder, int maxLevel)
{
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
    m_maxLevel = maxLevel;
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

void SuiteLog::setSecrets(const QStringList& secrets)
{
    {
        // The lock ends with this block because addSecret() takes the same mutex and would
        // deadlock if it were still held.
        QMutexLocker lock(&m_mutex);
        m_secrets.clear();
    }
    for (const QString& s : secrets)
        addSecret(s);
}

void SuiteLog::addSecret(const QString& secret)
{
    QMutexLocker lock(&m_mutex);
    // An empty secret would match at every position, and mask() would put "***" around each
    // character.
    if (secret.isEmpty() || m_secrets.contains(secret))
        return;
    m_secrets.append(secret);
    // Longest first, so that a secret holding another is masked whole.
    std::sort(m_secrets.begin(), m_secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString SuiteLog::mask(const QString& text) const
{
    QMutexLocker lock(&m_mutex);
    return maskLocked(text);
}

QString SuiteLog::maskLocked(const QString& text) const
{
    QString clean = text;
    for (const QString& secret : m_secrets)
        clean.replace(secret, QStringLiteral("***"));
    return clean;
}

QString SuiteLog::currentFile() const
{
    return m_folder + QStringLiteral("/zks_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

QString SuiteLog::escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Doubled so that a backslash followed by n in the message, written \\n, stays distinct
        // from a line break, written \n.
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void SuiteLog::write(int level, const QString& source, const QString& message) const
{
    if (!accepts(level))
        return;
    QMutexLocker lock(&m_mutex);
    // Masking comes before escaping: a secret such as a\b would read a\\b after escape() and no
    // longer match.
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                         QLatin1Char('\t') + QString::number(level) + QLatin1Char('\t') + QString::number(::getpid()) +
                         QLatin1Char('\t') + escape(maskLocked(source)) + QLatin1Char('\t') +
                         escape(maskLocked(message)) + QLatin1Char('\n');
    // Appending with O_APPEND keeps the lines of several processes whole; a log file that is a link or
    // no regular file is written neither through nor over.
    const QString file = currentFile();
    if (const Result<void> appended = appendToOwnedFile(file, line.toUtf8()); !appended) {
        // The log cannot tell of itself: standard error does, once a file.
        if (m_refusedFile != file) {
            // The last refused name is enough to remember: the name changes with the day or the
            // folder, and a refusal is then reported anew.
            m_refusedFile = file;
            std::fprintf(stderr, "zks: the suite log %s\n", appended.failure().text().toLocal8Bit().constData());
        }
    }
}

} // namespace zks
