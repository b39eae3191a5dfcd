#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace zks {

/// The suite log: one file a day under <root>/log, one line an entry (time, level, process id,
/// source, message, tab-separated). Line breaks and tabs inside a message are escaped so that an
/// entry never spans lines. Entries above the configured level are dropped before any formatting.
/// A log file that is a symbolic link or no regular file is written neither through nor over (see
/// ownedfile.h); standard error says so once a file.
class SuiteLog final
{
public:
    SuiteLog() = default;
    Q_DISABLE_COPY_MOVE(SuiteLog)

    /// Sets the log folder and the highest level written (1 errors, 2 trace).
    void configure(const QString& folder, int maxLevel);
    /// Texts replaced by "***" wherever they appear in an entry (the database password).
    void setSecrets(const QStringList& secrets);
    /// Adds one such text; an empty text is ignored.
    void addSecret(const QString& secret);
    /// The text with every secret replaced by "***", for output that does not go through the log.
    QString mask(const QString& text) const;
    int maxLevel() const { return m_maxLevel; }
    bool accepts(int level) const { return level <= m_maxLevel && !m_folder.isEmpty(); }

    void write(int level, const QString& source, const QString& message) const;

    /// The file entries of today go to.
    QString currentFile() const;
    /// Escapes a message for one-line storage (backslash, CR, LF, TAB).
    static QString escape(const QString& text);

private:
    QString maskLocked(const QString& text) const;
    mutable QMutex m_mutex;
    QString m_folder;
    QStringList m_secrets;
    mutable QString m_refusedFile;
    int m_maxLevel = 1;
};

} // namespace zks
