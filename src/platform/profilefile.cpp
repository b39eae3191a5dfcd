#include "platform/profilefile.h"

#include "platform/codepage.h"
#include "platform/ownedfile.h"
#include "platform/regularfile.h"
#include "platform/suitelibs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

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
    bool blank = true; // nothing but white space
};

struct ParsedFile
{
    QList<Line> lines;
    QByteArray lineEnd = QByteArrayLiteral("\r\n");
    QByteArray prefix; // a byte-order mark, written back as it was found
    bool exists = false;
    // The first line of each key of the first section of each name, as lookups find it:
    // "section\nkey", both case-folded. Built for reading only; a write does not keep it.
    QHash<QString, qsizetype> index;
};

QString indexKey(const QString& section, const QString& key)
{
    return section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded();
}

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

ParsedFile parseBytes(const CodePage& codePage, const QByteArray& bytes, bool exists, bool byteOrderMark = false)
{
    ParsedFile parsed;
    parsed.exists = exists;
    if (!exists)
        return parsed;
    if (byteOrderMark)
        parsed.prefix = utf8ByteOrderMark();
    if (!bytes.contains("\r\n") && bytes.contains('\n'))
        parsed.lineEnd = QByteArrayLiteral("\n");
    // No double-byte code page uses 0x0A as a trail byte, so splitting the bytes splits characters never.
    QList<QByteArray> rawLines = bytes.split('\n');
    if (!rawLines.isEmpty() && rawLines.last().isEmpty())
        rawLines.removeLast();
    for (QByteArray& raw : rawLines)
        if (raw.endsWith('\r'))
            raw.chop(1);
    const QStringList texts = codePage.decodeEach(rawLines);
    parsed.lines.reserve(rawLines.size());
    QString current;
    QHash<QString, bool> seenSections;
    bool firstOfItsName = false;
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        Line line;
        line.raw = rawLines.at(i);
        // A carriage return inside a line reads as the blank that a write would store for it.
        QString text = texts.at(i);
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        const QString trimmed = text.trimmed();
        line.blank = trimmed.isEmpty();
        if (const std::optional<QString> name = sectionName(trimmed)) {
            line.isSection = true;
            current = *name;
            const QString folded = current.toCaseFolded();
            firstOfItsName = !seenSections.contains(folded);
            seenSections.insert(folded, true);
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.indexOf(QLatin1Char('=')) > 0) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            line.isKey = true;
            line.key = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
            if (firstOfItsName) {
                const QString k = indexKey(current, line.key);
                if (!parsed.index.contains(k))
                    parsed.index.insert(k, parsed.lines.size());
            }
        }
        // Anything else (comments, blank lines, junk) belongs to the file but never matches.
        line.section = current;
        parsed.lines.append(std::move(line));
    }
    return parsed;
}

void logRefusal(const SuiteLibs& libs, const QString& reason)
{
    libs.log().write(1, QStringLiteral("zks_profile-ReadFile"), reason);
}

ParsedFile parse(const SuiteLibs& libs, const QString& path)
{
    const RegularFile file = RegularFile::readOwned(path);
    if (file.status == RegularFile::Status::Refused)
        logRefusal(libs, file.reason);
    return parseBytes(libs.codePage(), file.bytes, file.isRead(), file.byteOrderMark);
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
    const auto it = parsed.index.constFind(indexKey(section, key));
    const std::optional<qsizetype> at =
        it != parsed.index.cend() ? std::optional<qsizetype>(*it) : std::optional<qsizetype>();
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

QString readStringFrom(const CodePage& codePage, const ParsedFile& parsed, const QString& section, const QString& key,
                       const QString& defaultValue, int bufferSize)
{
    const std::optional<QString> value = findValue(parsed, section, key);
    return codePage.truncateToBytes(value ? unquote(*value) : defaultValue, bufferSize - 1);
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

// What is stored for a value, so that a read gives it back less the spaces at its ends: a value
// that a read would change further (other white space at an end, a pair of enclosing quotes) is
// stored between double quotes, which a read removes again.
QString storedForm(const QString& value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && value.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && value.at(end - 1) == QLatin1Char(' '))
        --end;
    const QString core = value.mid(begin, end - begin);
    if (unquote(core.trimmed()) == core)
        return value;
    return QLatin1Char('"') + core + QLatin1Char('"');
}

// Sets one key in the parsed file: false when the section or key is empty.
bool setKey(const CodePage& codePage, ParsedFile& parsed, const QString& section, const QString& key,
            const QString& value)
{
    const QString cleanKey = oneLine(key).trimmed();
    const QString cleanSection = oneLine(section).trimmed();
    if (cleanKey.isEmpty() || cleanSection.isEmpty())
        return false;
    const QString cleanValue = storedForm(oneLine(value));

    if (const std::optional<qsizetype> at = findKey(parsed, cleanSection, cleanKey)) {
        // Keep the key as the file spells it; only the value changes.
        Line& line = parsed.lines[*at];
        line.raw = codePage.encode(line.key + QLatin1Char('=') + cleanValue);
        line.value = cleanValue.trimmed();
        line.blank = false;
    } else {
        Line added;
        added.raw = codePage.encode(cleanKey + QLatin1Char('=') + cleanValue);
        // Parsed like a read line, so that later keys of the same rewrite find it.
        added.isKey = true;
        added.section = cleanSection;
        added.key = cleanKey;
        added.value = cleanValue.trimmed();
        added.blank = false;
        if (const auto range = findSection(parsed, cleanSection)) {
            // After the last non-blank line of the section, so that a blank separator stays in place.
            qsizetype insertAt = range->first + 1;
            for (qsizetype i = range->first + 1; i < range->second; ++i)
                if (!parsed.lines.at(i).blank)
                    insertAt = i + 1;
            parsed.lines.insert(insertAt, added);
        } else {
            if (!parsed.lines.isEmpty() && !parsed.lines.last().raw.trimmed().isEmpty())
                parsed.lines.append(Line{});
            Line header;
            header.raw = codePage.encode(QLatin1Char('[') + cleanSection + QLatin1Char(']'));
            header.isSection = true;
            header.blank = false;
            header.section = cleanSection;
            parsed.lines.append(header);
            parsed.lines.append(added);
        }
    }
    return true;
}

QByteArray contentOf(const ParsedFile& parsed)
{
    QByteArray bytes = parsed.prefix;
    for (const Line& line : std::as_const(parsed.lines))
        bytes += line.raw + parsed.lineEnd;
    return bytes;
}

struct HeldLock
{
    int fd = -1;
    int depth = 0;
};

// The locks this thread holds, by lock file: a nested lock of the same thread must not wait for
// its own outer one (flock locks of two descriptors exclude each other even in one process).
thread_local QHash<QString, HeldLock> t_heldLocks;

} // namespace

FileLock::FileLock(const QString& file) : m_key(QFileInfo(file).absoluteFilePath() + QStringLiteral(".lock"))
{
    if (auto it = t_heldLocks.find(m_key); it != t_heldLocks.end()) {
        ++it->depth;
        m_locked = true;
        return;
    }
    // The lock file is the suite's own too: a link there would make the lock take a file the suite does not own.
    const Result<int> opened = openOwnedFile(m_key, O_RDWR | O_CREAT);
    if (!opened) {
        m_error = QStringLiteral("cannot use the lock file ") + opened.failure().text();
        return;
    }
    const int fd = *opened;
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        m_error = QStringLiteral("cannot lock %1: %2").arg(m_key, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return;
    }
    t_heldLocks.insert(m_key, HeldLock{fd, 1});
    m_locked = true;
}

FileLock::~FileLock()
{
    if (!m_locked)
        return;
    auto it = t_heldLocks.find(m_key);
    if (it == t_heldLocks.end())
        return;
    if (--it->depth > 0)
        return;
    ::close(it->fd); // releases the lock
    t_heldLocks.erase(it);
}

QString readString(const SuiteLibs& libs, const QString& section, const QString& key, const QString& defaultValue,
                   const QString& file, int bufferSize)
{
    return readStringFrom(libs.codePage(), parse(libs, file), section, key, defaultValue, bufferSize);
}

qint32 readInt(const SuiteLibs& libs, const QString& section, const QString& key, qint32 defaultValue,
               const QString& file)
{
    return readIntFrom(parse(libs, file), section, key, defaultValue);
}

bool writeString(const SuiteLibs& libs, const QString& section, const QString& key, const QString& value,
                 const QString& file)
{
    return writeStrings(libs, section, {{key, value}}, file);
}

std::optional<QByteArray> rewrite(const SuiteLibs& libs, const QByteArray& content, const QString& section,
                                  const QList<std::pair<QString, QString>>& values)
{
    const bool byteOrderMark = content.startsWith(utf8ByteOrderMark());
    ParsedFile parsed = parseBytes(libs.codePage(), byteOrderMark ? content.mid(utf8ByteOrderMark().size()) : content,
                                   true, byteOrderMark);
    for (const auto& [key, value] : values)
        if (!setKey(libs.codePage(), parsed, section, key, value))
            return std::nullopt;
    return contentOf(parsed);
}

bool writeStrings(const SuiteLibs& libs, const QString& section, const QList<std::pair<QString, QString>>& values,
                  const QString& file, qint64 maxBytes)
{
    // Under the lock, no other writer changes the file between this read and the rename.
    const FileLock lock(file);
    if (!lock.isLocked()) {
        libs.log().write(1, QStringLiteral("zks_profile-WriteFile"), lock.error());
        return false;
    }
    const RegularFile current = RegularFile::read(file, maxBytes, RegularFile::Links::Refuse);
    if (current.status == RegularFile::Status::Refused) {
        // A file that cannot be read whole is never replaced by what little this write knows.
        libs.log().write(1, QStringLiteral("zks_profile-WriteFile"), current.reason);
        return false;
    }
    ParsedFile parsed = parseBytes(libs.codePage(), current.bytes, current.isRead(), current.byteOrderMark);
    for (const auto& [key, value] : values)
        if (!setKey(libs.codePage(), parsed, section, key, value))
            return false;
    // Temporary files are made only under the file's lock: one found while holding it is what a
    // writer that was killed left behind.
    removeLeftTemporaries(file);
    // The file keeps its permissions; a link or anything else put in its place meanwhile is refused, not replaced.
    if (const Result<void> replaced = replaceOwnedFile(file, contentOf(parsed)); !replaced) {
        libs.log().write(1, QStringLiteral("zks_profile-WriteFile"), replaced.failure().text());
        return false;
    }
    return true;
}

struct Snapshot::Parsed
{
    ParsedFile file;
};

Snapshot::Snapshot(const SuiteLibs& libs, const QString& file, qint64 maxBytes) : m_codePage(&libs.codePage())
{
    const RegularFile read = RegularFile::read(file, maxBytes, RegularFile::Links::Refuse);
    if (read.status == RegularFile::Status::Refused) {
        m_refusal = read.reason;
        logRefusal(libs, read.reason);
    }
    m_parsed = std::make_shared<const Parsed>(
        Parsed{parseBytes(libs.codePage(), read.bytes, read.isRead(), read.byteOrderMark)});
}

Snapshot Snapshot::fromBytes(const SuiteLibs& libs, const QByteArray& content)
{
    Snapshot snapshot(libs.codePage());
    const bool byteOrderMark = content.startsWith(utf8ByteOrderMark());
    snapshot.m_parsed = std::make_shared<const Parsed>(Parsed{parseBytes(
        libs.codePage(), byteOrderMark ? content.mid(utf8ByteOrderMark().size()) : content, true, byteOrderMark)});
    return snapshot;
}

QString Snapshot::readString(const QString& section, const QString& key, const QString& defaultValue,
                             int bufferSize) const
{
    return readStringFrom(*m_codePage, m_parsed->file, section, key, defaultValue, bufferSize);
}

bool Snapshot::hasSection(const QString& section) const
{
    return findSection(m_parsed->file, section).has_value();
}

bool Snapshot::hasContent() const
{
    return std::any_of(m_parsed->file.lines.cbegin(), m_parsed->file.lines.cend(),
                       [](const Line& line) { return !line.blank; });
}

qint32 Snapshot::readInt(const QString& section, const QString& key, qint32 defaultValue) const
{
    return readIntFrom(m_parsed->file, section, key, defaultValue);
}

} // namespace zks::profile
