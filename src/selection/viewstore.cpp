/*
 * Keeps named views, and one last-used view per process number, as keys of a single settings
 * section. A view's keys share an id as prefix; the "List" key holds the ids of the named views
 * and "Next" the number for the next one. Reading takes a snapshot of the file, finds the id by
 * name and rebuilds the view from its keys. Changes to named views take the file lock first, then
 * the snapshot, and end in one write that carries all changed keys. Texts are percent-encoded so
 * that names and values cannot be mistaken for separators.
 */
#include "selection/viewstore.h"

#include "platform/profilefile.h"
#include "platform/suitelibs.h"

#include <QDir>

namespace zks {
namespace {

const QString Section = QStringLiteral("VIEWS");
// A view holds lists of any length; the suite's 128-byte limit is for its own short keys.
constexpr int ViewBufferSize = 16 * 1024 * 1024;

QString key(const QString& id, const char* member)
{
    return id + QLatin1Char('.') + QLatin1String(member);
}

// Process number 12 gives "last12". Such an id is not entered in the list and cannot equal a
// listed one, because save() hands out plain numbers.
QString lastId(qint32 processNo)
{
    return QStringLiteral("last") + QString::number(processNo);
}

// Each call adds one layer of encoding, and split() with the same separator removes one. Nested
// lists must therefore be split in the reverse order of joining, outermost separator first.
QString joined(const QStringList& parts, const SuiteLibs& libs, QChar separator)
{
    QStringList encoded;
    for (const QString& part : parts)
        encoded << encodeViewText(part, libs);
    return encoded.join(separator);
}

QStringList split(const QString& text, QChar separator)
{
    // QString::split() gives one empty part for an empty text, so without this check a view saved
    // with nothing chosen would come back with one empty text chosen.
    if (text.isEmpty())
        return {};
    QStringList parts;
    for (const QString& part : text.split(separator))
        parts << decodeViewText(part);
    return parts;
}

QString dayText(const std::optional<QDate>& day)
{
    return day ? day->toString(Qt::ISODate) : QString();
}

std::optional<QDate> dayOf(const QString& text)
{
    // The empty text that dayText() writes for an absent day does not parse and so comes back as
    // absent, as does a damaged date.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// A filter: "field|from|to|value|value...", a value "id:text:stored"; each part encoded, so the
// separators inside texts are %XX.
QString filtersText(const StockFilters& filters, const SuiteLibs& libs)
{
    QStringList entries;
    for (const FieldFilter& f : filters.conditions) {
        QStringList parts{f.fieldName, dayText(f.from), dayText(f.to)};
        // A value passes through three layers: its text "a:b" is "a%3Ab" inside the value,
        // "a%253Ab" inside the filter and "a%25253Ab" in the finished list. The ":" between its
        // members is encoded by the two outer layers as well.
        for (const ValueInfo& v : f.values)
            parts << joined({QString::number(v.Id), v.Text, v.Stored}, libs, QLatin1Char(':'));
        entries << joined(parts, libs, QLatin1Char('|'));
    }
    return joined(entries, libs, QLatin1Char(';'));
}

StockFilters filtersOf(const QString& text)
{
    StockFilters filters;
    for (const QString& entry : split(text, QLatin1Char(';'))) {
        const QStringList parts = split(entry, QLatin1Char('|'));
        // The field name and both days are written even when a day is absent, so fewer than three
        // parts means a damaged entry. It is skipped and the remaining filters are still read.
        if (parts.size() < 3 || parts.at(0).isEmpty())
            continue;
        FieldFilter f{parts.at(0), {}, dayOf(parts.at(1)), dayOf(parts.at(2))};
        for (qsizetype i = 3; i < parts.size(); ++i) {
            const QStringList v = split(parts.at(i), QLatin1Char(':'));
            // Only the id and the two texts are stored; the third member comes back as 0.
            if (v.size() == 3)
                f.values << ValueInfo{v.at(0).toInt(), v.at(1), 0, v.at(2)};
        }
        if (!f.isEmpty())
            filters.conditions << f;
    }
    return filters;
}

QString coloursText(const QList<QPair<QString, qint32>>& colours, const SuiteLibs& libs)
{
    QStringList entries;
    for (const auto& [text, colour] : colours)
        entries << joined({text, QString::number(colour)}, libs, QLatin1Char(':'));
    return joined(entries, libs, QLatin1Char(','));
}

QList<QPair<QString, qint32>> coloursOf(const QString& text)
{
    QList<QPair<QString, qint32>> colours;
    for (const QString& entry : split(text, QLatin1Char(','))) {
        const QStringList parts = split(entry, QLatin1Char(':'));
        bool ok = false;
        // value(1) gives an empty text when the part is missing, and toInt() then clears ok, so an
        // entry without a colour is dropped instead of reading past the list.
        const qint32 colour = parts.value(1).toInt(&ok);
        if (parts.size() == 2 && ok)
            colours.append({parts.at(0), colour});
    }
    return colours;
}

QList<std::pair<QString, QString>> viewKeys(const QString& id, const SavedView& view, const SuiteLibs& libs)
{
    // The "*" for all values is written unencoded, while a chosen text that is itself "*" becomes
    // "%2A", so the two stay distinct when read.
    return {
        {key(id, "Name"), encodeViewText(view.name, libs)},
        {key(id, "First"), encodeViewText(view.firstField, libs)},
        {key(id, "Second"), encodeViewText(view.secondField, libs)},
        {key(id, "Chosen"), view.allChosen ? QStringLiteral("*") : joined(view.chosen, libs, QLatin1Char(','))},
        {key(id, "Filters"), filtersText(view.filters, libs)},
        {key(id, "Order"),
         view.order == ResultOrder::CountDescending ? QStringLiteral("count") : QStringLiteral("list")},
        {key(id, "HideZero"), view.hideZero ? QStringLiteral("1") : QStringLiteral("0")},
        {key(id, "Chart"), QString::number(view.chartPickerIndex)},
        {key(id, "Shares"), view.shares ? QStringLiteral("1") : QStringLiteral("0")},
        {key(id, "Colours"), coloursText(view.colours, libs)},
    };
}

/// The keys of a view emptied, so that a removed view leaves no texts behind.
QList<std::pair<QString, QString>> clearedKeys(const QString& id)
{
    // These members must match those written by viewKeys(). One added there but not here would
    // stay in the file after its view is removed or replaced.
    QList<std::pair<QString, QString>> keys;
    for (const char* member :
         {"Name", "First", "Second", "Chosen", "Filters", "Order", "HideZero", "Chart", "Shares", "Colours"})
        keys.append({key(id, member), QString()});
    return keys;
}

std::optional<SavedView> viewAt(const profile::Snapshot& file, const QString& id)
{
    const auto read = [&](const char* member) { return file.readString(Section, key(id, member), {}, ViewBufferSize); };
    SavedView view;
    view.name = decodeViewText(read("Name"));
    view.firstField = decodeViewText(read("First"));
    view.secondField = decodeViewText(read("Second"));
    // Both field names are required, and an id that was never written or has been cleared fails
    // here. This is how callers learn that there is no view.
    if (view.firstField.isEmpty() || view.secondField.isEmpty())
        return std::nullopt;
    const QString chosen = read("Chosen");
    view.allChosen = chosen == QLatin1String("*");
    if (!view.allChosen)
        view.chosen = split(chosen, QLatin1Char(','));
    view.filters = filtersOf(read("Filters"));
    view.order = read("Order") == QLatin1String("count") ? ResultOrder::CountDescending : ResultOrder::List;
    view.hideZero = read("HideZero") == QLatin1String("1");
    view.chartPickerIndex = file.readInt(Section, key(id, "Chart"), 4);
    // Anything but "0" switches shares on, so a missing key means on, whereas hideZero needs an
    // explicit "1" and is off when its key is missing.
    view.shares = read("Shares") != QLatin1String("0");
    view.colours = coloursOf(read("Colours"));
    return view;
}

QStringList idsOf(const profile::Snapshot& file)
{
    return file.readString(Section, QStringLiteral("List"), {}, ViewBufferSize)
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

/// The id of the named view, "" when there is none.
QString idOf(const profile::Snapshot& file, const QString& name)
{
    // Names are compared after decoding, exactly and with case; the first match in list order
    // wins.
    for (const QString& id : idsOf(file))
        if (decodeViewText(file.readString(Section, key(id, "Name"), {}, ViewBufferSize)) == name)
            return id;
    return {};
}

Failure lockFailure(const profile::FileLock& lock)
{
    return fail(QStringLiteral("zks_11004_views.ini"), lock.error());
}

Failure writeFailure(const QString& file)
{
    return fail(file, QStringLiteral("the file cannot be written"));
}

} // namespace

QString encodeViewText(const QString& text, const SuiteLibs& libs)
{
    // Kept as they are: what the code page carries and the settings syntax leaves alone.
    static const QString special = QStringLiteral("%,;:|*\"'[]=");
    QString out;
    // Going by code points keeps a surrogate pair together, so a character outside the basic plane
    // is tested and encoded as a whole.
    for (const uint c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        // A character beyond ASCII stays readable only if it survives the round trip through the
        // code page; otherwise its UTF-8 bytes are written. Spaces and control characters are
        // encoded too: "a b;c" gives "a%20b%3Bc".
        const bool plain = c > 0x20 && c != 0x7f && !special.contains(ch) &&
                           (c < 0x80 || libs.codePage().decode(libs.codePage().encode(ch)) == ch);
        if (plain) {
            out += ch;
            continue;
        }
        // The cast to uchar keeps bytes from 0x80 up from turning negative, and the padding gives
        // the two digits that decoding expects, so a tab is "%09".
        for (const char byte : ch.toUtf8())
            out += QLatin1Char('%') +
                   QString::number(static_cast<uchar>(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

QString decodeViewText(const QString& stored)
{
    // Characters kept as they are become UTF-8 bytes first, so they and the %XX bytes form one
    // UTF-8 sequence to decode.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toUtf8()));
}

ViewStore::ViewStore(const SuiteLibs& libs, QString file) : m_libs(libs), m_file(std::move(file)) {}

QString ViewStore::fileOf(const QString& rootPath)
{
    return QDir(rootPath).filePath(QStringLiteral("etc/zks_11004_views.ini"));
}

QStringList ViewStore::names() const
{
    const profile::Snapshot file(m_libs, m_file);
    QStringList names;
    for (const QString& id : idsOf(file))
        if (const std::optional<SavedView> view = viewAt(file, id))
            names << view->name;
    return names;
}

std::optional<SavedView> ViewStore::find(const QString& name) const
{
    const profile::Snapshot file(m_libs, m_file);
    const QString id = idOf(file, name);
    return id.isEmpty() ? std::nullopt : viewAt(file, id);
}

Result<void> ViewStore::save(const SavedView& view)
{
    if (view.name.trimmed().isEmpty())
        return fail(view.name, QStringLiteral("a view needs a name"));
    // Under the lock no other workstation changes the list between this read and the write.
    const profile::FileLock lock(m_file);
    if (!lock.isLocked())
        return lockFailure(lock);
    // The snapshot must come after the lock, or the list written back could lack another
    // workstation's change.
    const profile::Snapshot file(m_libs, m_file);
    if (file.refused())
        return fail(m_file, file.refusal());
    QStringList ids = idsOf(file);
    const QString old = idOf(file, view.name);
    // A fresh id each time: the list names it only in the same rewrite that writes it.
    const qint32 next = qMax(1, file.readInt(Section, QStringLiteral("Next"), 1));
    const QString id = QString::number(next);
    QList<std::pair<QString, QString>> keys = viewKeys(id, view, m_libs);
    if (!old.isEmpty()) {
        // The new id takes the old one's place, so a replaced view keeps its position: with "3,5"
        // and Next at 6, saving over view 3 gives "6,5" and Next 7.
        ids.replace(ids.indexOf(old), id);
        keys += clearedKeys(old);
    } else {
        ids << id;
    }
    keys.append({QStringLiteral("Next"), QString::number(next + 1)});
    keys.append({QStringLiteral("List"), ids.join(QLatin1Char(','))});
    if (!profile::writeStrings(m_libs, Section, keys, m_file))
        return writeFailure(m_file);
    return {};
}

Result<void> ViewStore::rename(const QString& from, const QString& to)
{
    if (to.trimmed().isEmpty())
        return fail(to, QStringLiteral("a view needs a name"));
    const profile::FileLock lock(m_file);
    if (!lock.isLocked())
        return lockFailure(lock);
    const profile::Snapshot file(m_libs, m_file);
    const QString id = idOf(file, from);
    if (id.isEmpty())
        return fail(from, QStringLiteral("no view of this name"));
    // Renaming to the same name is let through; a name held by another view is refused, since
    // idOf() would find only one of the two.
    if (from != to && !idOf(file, to).isEmpty())
        return fail(to, QStringLiteral("a view of this name exists"));
    // Only the name changes; the id stays, so the list and the view's other keys need no rewrite.
    if (!profile::writeStrings(m_libs, Section, {{key(id, "Name"), encodeViewText(to, m_libs)}}, m_file))
        return writeFailure(m_file);
    return {};
}

Result<void> ViewStore::remove(const QString& name)
{
    const profile::FileLock lock(m_file);
    if (!lock.isLocked())
        return lockFailure(lock);
    const profile::Snapshot file(m_libs, m_file);
    const QString id = idOf(file, name);
    if (id.isEmpty())
        return fail(name, QStringLiteral("no view of this name"));
    QStringList ids = idsOf(file);
    ids.removeAll(id);
    // Next is left alone, so the removed view's number is not handed out again. The cleared keys
    // and the shortened list go out in the same write.
    QList<std::pair<QString, QString>> keys = clearedKeys(id);
    keys.append({QStringLiteral("List"), ids.join(QLatin1Char(','))});
    if (!profile::writeStrings(m_libs, Section, keys, m_file))
        return writeFailure(m_file);
    return {};
}

std::optional<SavedView> ViewStore::last(qint32 processNo) const
{
    // Read directly by id without consulting the list; nothing is returned until a view with both
    // fields has been saved for this process number.
    return viewAt(profile::Snapshot(m_libs, m_file), lastId(processNo));
}

Result<void> ViewStore::saveLast(qint32 processNo, const SavedView& view)
{
    if (!profile::writeStrings(m_libs, Section, viewKeys(lastId(processNo), view, m_libs), m_file))
        return writeFailure(m_file);
    return {};
}

} // namespace zks
