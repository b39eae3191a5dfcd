#pragma once

#include "platform/profilefile.h"
#include "platform/result.h"

#include <QString>

#include <optional>

namespace zks {
class SuiteLibs;
}

/// The keys of the settings files the program reads and writes, each declared once with its section,
/// name, type and default, and read through settings::read() over the profile layer.
namespace zks::settings {

/// One key: section and name as the file spells them, its default, and the longest value a read returns
/// (profile::BufferSize - 1 bytes unless the key holds something longer, such as a folder).
template <typename T> struct Key
{
    const char* section;
    const char* name;
    T fallback;
    int bufferSize = profile::BufferSize;

    QString sectionName() const { return QString::fromLatin1(section); }
    QString keyName() const { return QString::fromLatin1(name); }
};
using TextKey = Key<const char*>;
using IntKey = Key<qint32>;

/// The files, as paths in the suite's notation.
inline constexpr char SuiteFile[] = "\\etc\\zksamples.ini";
inline constexpr char CredentialsFile[] = "\\etc\\zks_db.ini";
inline constexpr char ModuleFile[] = "\\etc\\zks_11004.ini";

// etc/zksamples.ini, the suite's settings.
inline constexpr IntKey LangType{"SYSTEM", "LangType", 0};
inline constexpr IntKey LangId{"SYSTEM", "LangId", 0};
inline constexpr TextKey CodePage{"SYSTEM", "CodePage", "GBK"};
inline constexpr IntKey LogLevel{"SYSTEM", "LogLevel", 1};
inline constexpr TextKey CountMethod{"SYSTEM", "CountMethod", "statements"};
inline constexpr TextKey Driver{"DATABASE", "Driver", "sqlite"};
inline constexpr TextKey Database{"DATABASE", "Database", ""};
inline constexpr TextKey Host{"DATABASE", "Host", ""};
inline constexpr IntKey Port{"DATABASE", "Port", 5432};
inline constexpr TextKey Dsn{"DATABASE", "DSN", "zksamples"};
// Which of several servers a program that only reads takes (libpq's target_session_attrs); one that writes
// always takes the read-write one.
inline constexpr TextKey TargetSession{"DATABASE", "TargetSession", "prefer-standby"};

// etc/zks_db.ini, the database login of the credential service.
inline constexpr TextKey User{"DATABASE", "User", ""};
inline constexpr TextKey Password{"DATABASE", "Password", ""};

// etc/zks_11004.ini, this program's own settings: the last pair counted, the folder of the last export.
inline constexpr TextKey FirstField{"SYSTEM", "FIRST", ""};
inline constexpr TextKey SecondField{"SYSTEM", "SECOND", ""};
// Folders are longer than the suite's 128-byte buffers. LastFolder is the last export of any kind (older versions
// start every export there); each kind of export starts in the folder of its own key.
inline constexpr TextKey LastExportFolder{"Export", "LastFolder", "", 4096};
inline constexpr TextKey LastReportFolder{"Export", "ReportFolder", "", 4096};
inline constexpr TextKey LastDataFolder{"Export", "DataFolder", "", 4096};
inline constexpr TextKey LastPictureFolder{"Export", "PictureFolder", "", 4096};
inline constexpr TextKey LastSampleListFolder{"Export", "SampleListFolder", "", 4096};

/// A key's default as text.
QString fallbackText(const TextKey& key);

/// The key's value in a state of its file, by the profile functions' rules; the default when it is missing.
QString read(const profile::Snapshot& file, const TextKey& key);
qint32 read(const profile::Snapshot& file, const IntKey& key);
/// The same, reading the file itself.
QString read(const SuiteLibs& libs, const TextKey& key, const QString& file);
qint32 read(const SuiteLibs& libs, const IntKey& key, const QString& file);

/// A number that must be one: the default for a missing or empty key, nullopt for a value that is not a
/// number; `text` (when given) receives the value as written, for the message that names it.
std::optional<qint32> readChecked(const profile::Snapshot& file, const IntKey& key, QString* text = nullptr);

/// Writes one key, or several keys of one section in a single rewrite; a failure names the file that cannot be
/// written.
Result<void> write(const SuiteLibs& libs, const TextKey& key, const QString& value, const QString& file);
Result<void> write(const SuiteLibs& libs, const QList<std::pair<TextKey, QString>>& values, const QString& file);

} // namespace zks::settings
