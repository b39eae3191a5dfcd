#include "platform/profilefile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <optional>

namespace zks::profile {
namespace {

struct Line
{
    QString text;
    QString section; // set on a section header line
    QString key;     // set on a key line
    QString value;
    bool isSection = false;
    bool isKey = false;
};

QString sectionName(const QString& trimmed)
{
    if (!trimmed.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    return trimmed.mid(1, close - 1).trimmed();
}

QString unquote(QString value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

struct ParsedFile
{
    QList<Line> lines;
    QByteArray lineEnd = QByteArrayLiteral("\r\n");
    bool exists = false;
};

ParsedFile parse(const QByteArray& bytes, bool exists)
{
    ParsedFile parsed;
    parsed.exists = exists;
    if (!exists)
        return parsed;
    if (!bytes.contains("\r\n") && bytes.contains('\n'))
        parsed.lineEnd = QByteArrayLiteral("\n");
    QString text = codepage::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList rawLines = text.split(QLatin1Char('\n'));
    if (!rawLines.isEmpty() && rawLines.last().isEmpty())
        rawLines.removeLast();
    QString current;
    for (const QString& raw : std::as_const(rawLines)) {
        Line line;
        line.text = raw;
        const QString trimmed = raw.trimmed();
        const QString name = sectionName(trimmed);
        if (!name.isNull() && trimmed.startsWith(QLatin1Char('['))) {
            line.isSection = true;
            line.section = name;
            current = name;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.contains(QLatin1Char('='))) {
            const qsizetype eq = raw.indexOf(QLatin1Char('='));
            line.isKey = true;
            line.section = current;
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
        } else {
            line.section = current;
        }
        parsed.lines.append(line);
    }
    return parsed;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> findValue(const ParsedFile& parsed, const QString& section, const QString& key)
{
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : parsed.lines) {
        if (line.isSection) {
            // Only the first section of a name is searched, as the profile functions do.
            if (inSection)
                return std::nullopt;
            inSection = !seenSection && same(line.section, section);
            seenSection = seenSection || inSection;
        } else if (inSection && line.isKey && same(line.key, key)) {
            return line.value;
        }
    }
    return std::nullopt;
}

/// Reads the whole file in one go; the writers replace it by renaming, so this is one state of it.
bool readFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

ParsedFile parse(const QString& path)
{
    QByteArray bytes;
    const bool exists = readFile(path, &bytes);
    return parse(bytes, exists);
}

void setKey(ParsedFile& parsed, const QString& section, const QString& key, QString value)
{
    // A line break would end the value early and let the rest of it stand as keys of its own.
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString newLine = key + QLatin1Char('=') + value;
    qsizetype sectionLine = -1;
    qsizetype lastLineOfSection = -1;
    for (qsizetype i = 0; i < parsed.lines.size(); ++i) {
        Line& line = parsed.lines[i];
        if (line.isSection) {
            if (sectionLine >= 0)
                break;
            if (same(line.section, section)) {
                sectionLine = i;
                lastLineOfSection = i;
            }
        } else if (sectionLine >= 0) {
            if (line.isKey && same(line.key, key)) {
                line.text = line.text.left(line.text.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
                line.value = value.trimmed();
                return;
            }
            if (!line.text.trimmed().isEmpty())
                lastLineOfSection = i;
        }
    }
    Line added;
    added.text = newLine;
    added.isKey = true;
    added.key = key;
    added.value = value.trimmed();
    if (sectionLine < 0) {
        if (!parsed.lines.isEmpty() && !parsed.lines.last().text.trimmed().isEmpty())
            parsed.lines.append(Line{});
        Line header;
        header.text = QLatin1Char('[') + section + QLatin1Char(']');
        header.isSection = true;
        header.section = section;
        parsed.lines.append(header);
        added.section = section;
        parsed.lines.append(added);
    } else {
        added.section = parsed.lines.at(sectionLine).section;
        parsed.lines.insert(lastLineOfSection + 1, added);
    }
}

bool save(const ParsedFile& parsed, const QString& file)
{
    QByteArray bytes;
    for (const Line& line : std::as_const(parsed.lines))
        bytes += codepage::encode(line.text) + parsed.lineEnd;

    // A temporary file renamed over the old one: a concurrent reader sees the old or the new file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (parsed.exists)
        out.setPermissions(QFileInfo(file).permissions());
    out.write(bytes);
    return out.commit();
}

} // namespace

qint32 parseLeadingInt(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    bool overflow = false;
    while (i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9')) {
        value = value * 10 + (t.at(i).unicode() - u'0');
        if (value > qint64(1) << 32)
            overflow = true;
        ++i;
    }
    if (negative)
        value = -value;
    const bool valid = i > digitsStart && !overflow && value >= INT32_MIN && value <= INT32_MAX;
    if (ok)
        *ok = valid;
    return valid ? static_cast<qint32>(value) : 0;
}

Snapshot::Snapshot(const QString& file)
{
    m_exists = readFile(file, &m_bytes);
}

QString Snapshot::readString(const QString& section, const QString& key, const QString& defaultValue,
                             int bufferSize) const
{
    const std::optional<QString> value = findValue(parse(m_bytes, m_exists), section, key);
    return codepage::truncateToBytes(value ? unquote(*value) : defaultValue, bufferSize - 1);
}

qint32 Snapshot::readInt(const QString& section, const QString& key, qint32 defaultValue) const
{
    const std::optional<QString> value = findValue(parse(m_bytes, m_exists), section, key);
    if (!value || value->isEmpty())
        return defaultValue;
    return parseLeadingInt(unquote(*value));
}

QString readString(const QString& section, const QString& key, const QString& defaultValue, const QString& file,
                   int bufferSize)
{
    return Snapshot(file).readString(section, key, defaultValue, bufferSize);
}

qint32 readInt(const QString& section, const QString& key, qint32 defaultValue, const QString& file)
{
    return Snapshot(file).readInt(section, key, defaultValue);
}

bool writeString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    return writeStrings(section, {{key, value}}, file);
}

bool writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values, const QString& file)
{
    ParsedFile parsed = parse(file);
    for (const auto& [key, value] : values)
        setKey(parsed, section, key, value);
    return save(parsed, file);
}

} // namespace zks::profile
