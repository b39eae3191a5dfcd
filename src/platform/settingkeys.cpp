/*
 * Connects the declared keys to the profile layer: a key supplies the section, name, default and
 * buffer size, and the functions here pass them on. Reads take either a Snapshot, for several keys
 * from one state, or a path. Writes turn the profile layer's bool into a Result that names the
 * file.
 */
#include "platform/settingkeys.h"

#include "platform/suitelibs.h"

namespace zks::settings {

QString fallbackText(const TextKey& key)
{
    return QString::fromUtf8(key.fallback);
}

QString read(const profile::Snapshot& file, const TextKey& key)
{
    return file.readString(key.sectionName(), key.keyName(), fallbackText(key), key.bufferSize);
}

qint32 read(const profile::Snapshot& file, const IntKey& key)
{
    return file.readInt(key.sectionName(), key.keyName(), key.fallback);
}

QString read(const SuiteLibs& libs, const TextKey& key, const QString& file)
{
    return profile::readString(libs, key.sectionName(), key.keyName(), fallbackText(key), file, key.bufferSize);
}

qint32 read(const SuiteLibs& libs, const IntKey& key, const QString& file)
{
    return profile::readInt(libs, key.sectionName(), key.keyName(), key.fallback, file);
}

std::optional<qint32> readChecked(const profile::Snapshot& file, const IntKey& key, QString* text)
{
    // An empty default makes a missing key look like an empty one; both then give the fallback.
    const QString value = file.readString(key.sectionName(), key.keyName(), QString(), key.bufferSize).trimmed();
    if (text)
        *text = value;
    if (value.isEmpty())
        return key.fallback;
    bool ok = false;
    // Only leading digits count: "5432x" gives 5432, while "x5432" or a number beyond 32 bits
    // gives nullopt, where readInt would return 0.
    const qint32 number = profile::parseLeadingInt(value, &ok);
    return ok ? std::optional<qint32>(number) : std::nullopt;
}

namespace {

Result<void> written(bool done, const QString& file)
{
    if (!done)
        return fail(file, QStringLiteral("the file cannot be written"));
    return {};
}

} // namespace

Result<void> write(const SuiteLibs& libs, const TextKey& key, const QString& value, const QString& file)
{
    return written(profile::writeString(libs, key.sectionName(), key.keyName(), value, file), file);
}

Result<void> write(const SuiteLibs& libs, const QList<std::pair<TextKey, QString>>& values, const QString& file)
{
    // first() below needs an element; with nothing to write, the file stays untouched.
    if (values.isEmpty())
        return {};
    QList<std::pair<QString, QString>> named;
    for (const auto& [key, value] : values) {
        // One rewrite holds one section.
        Q_ASSERT(qstrcmp(key.section, values.first().first.section) == 0);
        named.append({key.keyName(), value});
    }
    return written(profile::writeStrings(libs, values.first().first.sectionName(), named, file), file);
}

} // namespace zks::settings
