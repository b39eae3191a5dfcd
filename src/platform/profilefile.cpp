#include "platform/profilefile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace zks::profile {
namespace {

// One line of a settings file. The raw bytes are kept so that a write leaves every line it does
// not change exactly as it was, even bytes that are not valid in the code page.
struct Line
{
    QByteArray raw;  // without the line end
    QString section; // the section the line belongs to (its own name on a header line)
    QString key;
    QString value;
    bool isSection = false;
    bool isKey = false;
};

struct ParsedFile
{
    QList<Line> lines;
    QByteArray lineEnd = QByteArrayLiteral("\r\n");
    bool exists = false;
};

// One pair of enclosing double or single quotes is dropped, as the profile functions do.
QString unquote(QString value)
{
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// "[name]" gives name; anything else is not a section header.
std::optional<QString> sectionName(const QString& trimmed)
{
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

ParsedFile parseBytes(const QByteArray& bytes, bool exists)
{
    ParsedFile parsed;
    parsed.exists = exists;
    if (!exists)
        return parsed;
    if (!bytes.contains("\r\n") && bytes.contains('\n'))
        parsed.lineEnd = QByteArrayLiteral("\n");
    // No double-byte code page uses 0x0A as a trail byte, so splitting the bytes splits characters never.
    QList<QByteArray> rawLines = bytes.split('\n');
    if (!rawLines.isEmpty() && rawLines.last().isEmpty())
        rawLines.removeLast();
    QString current;
    for (QByteArray& raw : rawLines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        Line line;
        line.raw = raw;
        const QString text = codepage::decode(raw);
        const QString trimmed = text.trimmed();
        if (const std::optional<QString> name = sectionName(trimmed)) {
            line.isSection = true;
            current = *name;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.indexOf(QLatin1Char('=')) > 0) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            line.isKey = true;
            line.key = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
        }
        // Anything else (comments, blank lines, junk) belongs to the file but never matches.
        line.section = current;
        parsed.lines.append(line);
    }
    return parsed;
}

ParsedFile parse(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return parseBytes({}, false);
    return parseBytes(file.readAll(), true);
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The lines [begin, end) of the first section of that name, as the profile functions search it.
std::optional<std::pair<qsizetype, qsizetype>> findSection(const ParsedFile& parsed, const QString& section)
{
    for (qsizetype i = 0; i < parsed.lines.size(); ++i) {
        if (!parsed.lines.at(i).isSection || !same(parsed.lines.at(i).section, section))
            continue;
        qsizetype end = i + 1;
        while (end < parsed.lines.size() && !parsed.lines.at(end).isSection)
            ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<qsizetype> findKey(const ParsedFile& parsed, const QString& section, const QString& key)
{
    const auto range = findSection(parsed, section);
    if (!range)
        return std::nullopt;
    for (qsizetype i = range->first + 1; i < range->second; ++i)
        if (parsed.lines.at(i).isKey && same(parsed.lines.at(i).key, key))
            return i;
    return std::nullopt;
}

std::optional<QString> findValue(const ParsedFile& parsed, const QString& section, const QString& key)
{
    const std::optional<qsizetype> at = findKey(parsed, section, key);
    if (!at)
        return std::nullopt;
    return parsed.lines.at(*at).value;
}

// A value is stored on one line: a line break in it would end the value and start a new line.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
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
        if (!overflow) {
            value = value * 10 + (t.at(i).unicode() - u'0');
            overflow = value > qint64(INT32_MAX) + 1;
        }
        ++i;
    }
    if (negative)
        value = -value;
    const bool valid = i > digitsStart && !overflow && value >= INT32_MIN && value <= INT32_MAX;
    if (ok)
        *ok = valid;
    return valid ? static_cast<qint32>(value) : 0;
}

namespace {

QString readStringFrom(const ParsedFile& parsed, const QString& section, const QString& key,
                       const QString& defaultValue, int bufferSize)
{
    const std::optional<QString> value = findValue(parsed, section, key);
    return codepage::truncateToBytes(value ? unquote(*value) : defaultValue, bufferSize - 1);
}

qint32 readIntFrom(const ParsedFile& parsed, const QString& section, const QString& key, qint32 defaultValue)
{
    const std::optional<QString> value = findValue(parsed, section, key);
    if (!value)
        return defaultValue;
    const QString text = unquote(*value).trimmed();
    if (text.isEmpty())
        return defaultValue;
    return parseLeadingInt(text);
}

// Sets one key in the parsed file: false when the section or key is empty.
bool setKey(ParsedFile& parsed, const QString& section, const QString& key, const QString& value)
{
    const QString cleanKey = oneLine(key).trimmed();
    const QString cleanSection = oneLine(section).trimmed();
    if (cleanKey.isEmpty() || cleanSection.isEmpty())
        return false;
    const QString cleanValue = oneLine(value);

    if (const std::optional<qsizetype> at = findKey(parsed, cleanSection, cleanKey)) {
        // Keep the key as the file spells it; only the value changes.
        Line& line = parsed.lines[*at];
        line.raw = codepage::encode(line.key + QLatin1Char('=') + cleanValue);
        line.value = cleanValue.trimmed();
    } else {
        Line added;
        added.raw = codepage::encode(cleanKey + QLatin1Char('=') + cleanValue);
        // Parsed like a read line, so that later keys of the same rewrite find it.
        added.isKey = true;
        added.section = cleanSection;
        added.key = cleanKey;
        added.value = cleanValue.trimmed();
        if (const auto range = findSection(parsed, cleanSection)) {
            // After the last non-blank line of the section, so that a blank separator stays in place.
            qsizetype insertAt = range->first + 1;
            for (qsizetype i = range->first + 1; i < range->second; ++i)
                if (!codepage::decode(parsed.lines.at(i).raw).trimmed().isEmpty())
                    insertAt = i + 1;
            parsed.lines.insert(insertAt, added);
        } else {
            if (!parsed.lines.isEmpty() && !parsed.lines.last().raw.trimmed().isEmpty())
                parsed.lines.append(Line{});
            Line header;
            header.raw = codepage::encode(QLatin1Char('[') + cleanSection + QLatin1Char(']'));
            header.isSection = true;
            header.section = cleanSection;
            parsed.lines.append(header);
            parsed.lines.append(added);
        }
    }
    return true;
}

bool save(const ParsedFile& parsed, const QString& file)
{
    QByteArray bytes;
    for (const Line& line : std::as_const(parsed.lines))
        bytes += line.raw + parsed.lineEnd;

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

QString readString(const QString& section, const QString& key, const QString& defaultValue, const QString& file,
                   int bufferSize)
{
    return readStringFrom(parse(file), section, key, defaultValue, bufferSize);
}

qint32 readInt(const QString& section, const QString& key, qint32 defaultValue, const QString& file)
{
    return readIntFrom(parse(file), section, key, defaultValue);
}

bool writeString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    return writeStrings(section, {{key, value}}, file);
}

bool writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values, const QString& file)
{
    ParsedFile parsed = parse(file);
    for (const auto& [key, value] : values)
        if (!setKey(parsed, section, key, value))
            return false;
    return save(parsed, file);
}

Snapshot::Snapshot(const QString& file)
{
    QFile f(file);
    m_exists = f.open(QIODevice::ReadOnly);
    if (m_exists)
        m_bytes = f.readAll();
}

QString Snapshot::readString(const QString& section, const QString& key, const QString& defaultValue,
                             int bufferSize) const
{
    return readStringFrom(parseBytes(m_bytes, m_exists), section, key, defaultValue, bufferSize);
}

qint32 Snapshot::readInt(const QString& section, const QString& key, qint32 defaultValue) const
{
    return readIntFrom(parseBytes(m_bytes, m_exists), section, key, defaultValue);
}

} // namespace zks::profile
