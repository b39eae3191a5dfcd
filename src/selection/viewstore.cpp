#include "selection/viewstore.h"

#include "catalogue/fieldcatalogue.h"
#include "platform/profilefile.h"
#include "platform/sqlliteral.h"
#include "platform/suitelibs.h"
#include "selection/valueloading.h"

#include <QDir>
#include <QRegularExpression>

#include <limits>

namespace zks {
namespace {

const QString Section = QStringLiteral("VIEWS");
// A view holds lists of any length; the suite's 128-byte limit is for its own short keys, and the 4 MiB
// limit of its settings files is not for the views, which every save makes longer: only the disk bounds them.
constexpr int ViewBufferSize = std::numeric_limits<int>::max();
constexpr qint64 ViewFileMaxBytes = std::numeric_limits<qint64>::max();

/// The views file as it is now, read without the settings files' size limit: a file that is no regular file, or that
/// holds text but no views section, is named with why, so that no reader takes it for a root without views.
Result<profile::Snapshot> readViewsFile(const SuiteLibs& libs, const QString& path)
{
    profile::Snapshot file(libs, path, ViewFileMaxBytes);
    if (file.refused())
        return fail(path, file.refusal());
    if (file.hasContent() && !file.hasSection(Section))
        return fail(path, QStringLiteral("is no views file: it holds no [%1] section").arg(Section));
    return file;
}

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

// A filter: "field|from|to|value|value...", a value "id:text:stored"; a text value that is no UTF-8 text is
// followed by its twin "id:text:stored:bytes" (the stored bytes in hexadecimal). Each part encoded, so the
// separators inside texts are %XX. A number's stored part is its decimal form, as SqlNumber writes it.
QString filtersText(const StockFilters& filters, const SuiteLibs& libs)
{
    QStringList entries;
    for (const FieldFilter& f : filters.conditions) {
        QStringList parts{f.fieldName, dayText(f.from), dayText(f.to)};
        for (const ValueInfo& v : f.values) {
            const QStringList value{QString::number(v.Id), v.Text, v.Stored};
            parts << joined(value, libs, QLatin1Char(':'));
            // Bytes follow in a twin of the value, which replaces it when read here; a program that reads only
            // "id:text:stored" leaves the twin out and compares the value as it always did.
            if (!v.StoredBytes.isEmpty())
                parts << joined(value + QStringList{QString::fromLatin1(v.StoredBytes.toHex())}, libs,
                                QLatin1Char(':'));
        }
        entries << joined(parts, libs, QLatin1Char('|'));
    }
    return joined(entries, libs, QLatin1Char(';'));
}

/// What reading a view's values against the catalogue leaves out, for the log and the refusal.
class ValueTyping final
{
public:
    ValueTyping(const SuiteLibs& libs, const QString& viewName, const FieldCatalogue& catalogue)
        : m_libs(libs), m_view(viewName), m_catalogue(catalogue)
    {
    }

    /// The value of the filter's field as its kind holds it: a number of a numeric or coded field parsed (its Id
    /// a 32-bit whole number, its stored form a number, written again in the one decimal form), a text as its
    /// stored text and bytes; nullopt, with a log line, for a value its field cannot hold.
    std::optional<ValueInfo> typed(const QString& fieldName, const QStringList& parts) const
    {
        const TableFieldInfo* field = m_catalogue.fieldNamed(fieldName);
        if (parts.size() != 3 && parts.size() != 4)
            return refuse(fieldName, parts.join(QLatin1Char(':')), QStringLiteral("is no value of a view"));
        ValueInfo value;
        value.Text = parts.at(1);
        if (field && countsById(*field)) {
            bool ok = false;
            value.Id = parts.at(0).toInt(&ok);
            if (!ok)
                return refuse(fieldName, parts.at(0), QStringLiteral("is not a whole number"));
            if (!parts.at(2).isEmpty()) {
                const std::optional<SqlNumber> number = SqlNumber::parse(parts.at(2));
                if (!number)
                    return refuse(fieldName, parts.at(2), QStringLiteral("is not a number"));
                value.Stored = number->text();
            }
            if (parts.size() == 4)
                return refuse(fieldName, parts.at(3), QStringLiteral("are bytes, not a number"));
            return value;
        }
        // Texts, and the values of a field this database lacks (which no statement takes: the count refuses it).
        value.Id = parts.at(0).toInt();
        value.Stored = parts.at(2);
        if (parts.size() == 4) {
            static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
            if (!hex.match(parts.at(3)).hasMatch())
                return refuse(fieldName, parts.at(3), QStringLiteral("are not bytes in hexadecimal"));
            value.StoredBytes = QByteArray::fromHex(parts.at(3).toLatin1());
        }
        return value;
    }

    /// Notes a field whose every value was left out: the view cannot be counted as it was saved.
    void emptied(const QString& fieldName) { m_emptied << fieldName; }
    const QStringList& emptiedFields() const { return m_emptied; }

private:
    std::nullopt_t refuse(const QString& fieldName, const QString& value, const QString& why) const
    {
        m_libs.log().write(1, QStringLiteral("zks_11004_views"),
                           QStringLiteral("view \"%1\", filter on %2: \"%3\" %4; the value is left out")
                               .arg(m_view.left(64), fieldName.left(64), value.left(64), why));
        return std::nullopt;
    }

    const SuiteLibs& m_libs;
    QString m_view;
    const FieldCatalogue& m_catalogue;
    QStringList m_emptied;
};

StockFilters filtersOf(const QString& text, ValueTyping& typing)
{
    StockFilters filters;
    for (const QString& entry : split(text, QLatin1Char(';'))) {
        const QStringList parts = split(entry, QLatin1Char('|'));
        if (parts.size() < 3 || parts.at(0).isEmpty())
            continue;
        FieldFilter f{parts.at(0), {}, dayOf(parts.at(1)), dayOf(parts.at(2))};
        QStringList previous; // the value read last, when it was kept
        for (qsizetype i = 3; i < parts.size(); ++i) {
            const QStringList value = split(parts.at(i), QLatin1Char(':'));
            const std::optional<ValueInfo> typed = typing.typed(f.fieldName, value);
            if (!typed) {
                previous.clear();
                continue;
            }
            // The twin with the bytes stands for the value before it.
            if (value.size() == 4 && value.mid(0, 3) == previous)
                f.values.removeLast();
            f.values << *typed;
            previous = value;
        }
        // A value set left empty would restrict nothing: the view would count more than it says.
        if (parts.size() > 3 && f.values.isEmpty() && !f.isDateRange())
            typing.emptied(f.fieldName);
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

/// A code that names a kind, or the kind a view shows by default.
qint32 knownKind(qint32 code)
{
    return ChartKind::isKnown(code) ? code : SavedView{}.chartKind;
}

/// The chart kind of a view: its code, or the kind of the picker's row that files of older versions hold. An older
/// version that saves the view again rewrites the row alone, so a row that names another kind than the code is
/// newer than the code.
qint32 chartKindOf(const profile::Snapshot& file, const QString& id)
{
    const qint32 row = file.readInt(Section, key(id, "Chart"), pickerRowOfChartKind(SavedView{}.chartKind));
    const qint32 ofRow = chartKindOfPickerRow(row);
    const QString codeText = file.readString(Section, key(id, "ChartKind"), {}, ViewBufferSize).trimmed();
    bool number = false;
    const qint32 code = codeText.toInt(&number);
    if (!number || !ChartKind::isKnown(code))
        return ofRow;
    const bool rowWritten = !file.readString(Section, key(id, "Chart"), {}, ViewBufferSize).trimmed().isEmpty();
    return rowWritten && ofRow != code ? ofRow : code;
}

QList<std::pair<QString, QString>> viewKeys(const QString& id, const SavedView& view, const SuiteLibs& libs)
{
    return {
        {key(id, "Name"), encodeViewText(view.name, libs)},
        // A field by its grain as "COLUMN@GRAIN": an older version finds no such column and refuses the view rather
        // than count the field's stored values in its place.
        {key(id, "First"), encodeViewText(grainedName(view.firstField, view.firstGrain), libs)},
        {key(id, "Second"), encodeViewText(grainedName(view.secondField, view.secondGrain), libs)},
        {key(id, "Measure"), measureName(view.measure)},
        {key(id, "Chosen"), view.allChosen ? QStringLiteral("*") : joined(view.chosen, libs, QLatin1Char(','))},
        {key(id, "Filters"), filtersText(view.filters, libs)},
        {key(id, "Order"),
         view.order == ResultOrder::CountDescending ? QStringLiteral("count") : QStringLiteral("list")},
        {key(id, "HideZero"), view.hideZero ? QStringLiteral("1") : QStringLiteral("0")},
        // The picker's row as well, for the older versions that read only the row.
        {key(id, "ChartKind"), QString::number(knownKind(view.chartKind))},
        {key(id, "Chart"), QString::number(pickerRowOfChartKind(knownKind(view.chartKind)))},
        {key(id, "Shares"), view.shares ? QStringLiteral("1") : QStringLiteral("0")},
        {key(id, "Colours"), coloursText(view.colours, libs)},
    };
}

/// The keys of a view emptied, so that a removed view leaves no texts behind.
QList<std::pair<QString, QString>> clearedKeys(const QString& id)
{
    QList<std::pair<QString, QString>> keys;
    for (const char* member : {"Name", "First", "Second", "Measure", "Chosen", "Filters", "Order", "HideZero",
                               "ChartKind", "Chart", "Shares", "Colours"})
        keys.append({key(id, member), QString()});
    return keys;
}

/// A stored field, "COLUMN" or "COLUMN@GRAIN". A column is an SQL name, which holds no "@": the text after the last
/// one is the grain whenever it reads as one.
GrainedName storedField(const QString& text)
{
    return splitGrainedName(text, {});
}

/// The members of a view as its file holds them, its filters' values typed by the catalogue's fields; nullopt
/// when the id names no view, a failure when a filter is left without a value it can count.
std::optional<Result<SavedView>> viewAt(const SuiteLibs& libs, const profile::Snapshot& file, const QString& id,
                                        const FieldCatalogue* catalogue)
{
    const auto read = [&](const char* member) { return file.readString(Section, key(id, member), {}, ViewBufferSize); };
    SavedView view;
    view.name = decodeViewText(read("Name"));
    const GrainedName first = storedField(decodeViewText(read("First")));
    const GrainedName second = storedField(decodeViewText(read("Second")));
    view.firstField = first.name;
    view.firstGrain = first.grain;
    view.secondField = second.name;
    view.secondGrain = second.grain;
    if (view.firstField.isEmpty() || view.secondField.isEmpty())
        return std::nullopt;
    // Files from before measures hold none: they count the stock.
    view.measure = measureNamed(read("Measure")).value_or(Measure::Stock);
    const QString chosen = read("Chosen");
    view.allChosen = chosen == QLatin1String("*");
    if (!view.allChosen)
        view.chosen = split(chosen, QLatin1Char(','));
    view.order = read("Order") == QLatin1String("count") ? ResultOrder::CountDescending : ResultOrder::List;
    view.hideZero = read("HideZero") == QLatin1String("1");
    view.chartKind = chartKindOf(file, id);
    view.shares = read("Shares") != QLatin1String("0");
    view.colours = coloursOf(read("Colours"));
    // Only the names are wanted without a catalogue: the filters stay unread.
    if (!catalogue)
        return Result<SavedView>(view);
    ValueTyping typing(libs, view.name, *catalogue);
    view.filters = filtersOf(read("Filters"), typing);
    if (!typing.emptiedFields().isEmpty())
        return Result<SavedView>(fail(view.name, QStringLiteral("the filter on %1 holds no value that can be counted "
                                                                "(see the log)")
                                                     .arg(typing.emptiedFields().join(QStringLiteral(", ")))));
    return Result<SavedView>(view);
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
    const Result<QStringList> read = readNames();
    return read ? *read : QStringList();
}

Result<QStringList> ViewStore::readNames() const
{
    const Result<profile::Snapshot> read = readViewsFile(m_libs, m_file);
    if (!read)
        return read.failure();
    const profile::Snapshot& file = *read;
    QStringList names;
    for (const QString& id : idsOf(file))
        if (const std::optional<Result<SavedView>> view = viewAt(m_libs, file, id, nullptr))
            names << (*view)->name;
    return names;
}

Result<SavedView> ViewStore::find(const QString& name, const FieldCatalogue& catalogue) const
{
    const Result<profile::Snapshot> read = readViewsFile(m_libs, m_file);
    if (!read)
        return read.failure();
    const profile::Snapshot& file = *read;
    const QString id = idOf(file, name);
    std::optional<Result<SavedView>> view = id.isEmpty() ? std::nullopt : viewAt(m_libs, file, id, &catalogue);
    if (!view)
        return fail(name, QStringLiteral("no view of this name"));
    return std::move(*view);
}

Result<void> ViewStore::save(const SavedView& view)
{
    if (view.name.trimmed().isEmpty())
        return fail(view.name, QStringLiteral("a view needs a name"));
    // Under the lock no other workstation changes the list between this read and the write.
    const profile::FileLock lock(m_file);
    if (!lock.isLocked())
        return lockFailure(lock);
    const Result<profile::Snapshot> read = readViewsFile(m_libs, m_file);
    if (!read)
        return read.failure();
    const profile::Snapshot& file = *read;
    QStringList ids = idsOf(file);
    const QString old = idOf(file, view.name);
    // A fresh id each time: the list names it only in the same rewrite that writes it.
    const qint32 next = qMax(1, file.readInt(Section, QStringLiteral("Next"), 1));
    const QString id = QString::number(next);
    QList<std::pair<QString, QString>> keys = viewKeys(id, view, m_libs);
    if (!old.isEmpty()) {
        ids.replace(ids.indexOf(old), id);
        keys += clearedKeys(old);
    } else {
        ids << id;
    }
    keys.append({QStringLiteral("Next"), QString::number(next + 1)});
    keys.append({QStringLiteral("List"), ids.join(QLatin1Char(','))});
    if (!profile::writeStrings(m_libs, Section, keys, m_file, ViewFileMaxBytes))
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
    const Result<profile::Snapshot> read = readViewsFile(m_libs, m_file);
    if (!read)
        return read.failure();
    const profile::Snapshot& file = *read;
    const QString id = idOf(file, from);
    if (id.isEmpty())
        return fail(from, QStringLiteral("no view of this name"));
    if (from != to && !idOf(file, to).isEmpty())
        return fail(to, QStringLiteral("a view of this name exists"));
    if (!profile::writeStrings(m_libs, Section, {{key(id, "Name"), encodeViewText(to, m_libs)}}, m_file,
                               ViewFileMaxBytes))
        return writeFailure(m_file);
    return {};
}

Result<void> ViewStore::remove(const QString& name)
{
    const profile::FileLock lock(m_file);
    if (!lock.isLocked())
        return lockFailure(lock);
    const Result<profile::Snapshot> read = readViewsFile(m_libs, m_file);
    if (!read)
        return read.failure();
    const profile::Snapshot& file = *read;
    const QString id = idOf(file, name);
    if (id.isEmpty())
        return fail(name, QStringLiteral("no view of this name"));
    QStringList ids = idsOf(file);
    ids.removeAll(id);
    QList<std::pair<QString, QString>> keys = clearedKeys(id);
    keys.append({QStringLiteral("List"), ids.join(QLatin1Char(','))});
    if (!profile::writeStrings(m_libs, Section, keys, m_file, ViewFileMaxBytes))
        return writeFailure(m_file);
    return {};
}

bool ViewStore::hasLast(qint32 processNo) const
{
    const Result<profile::Snapshot> read = readViewsFile(m_libs, m_file);
    return read && viewAt(m_libs, *read, lastId(processNo), nullptr).has_value();
}

Result<SavedView> ViewStore::last(qint32 processNo, const FieldCatalogue& catalogue) const
{
    const Result<profile::Snapshot> read = readViewsFile(m_libs, m_file);
    if (!read)
        return read.failure();
    const profile::Snapshot& file = *read;
    std::optional<Result<SavedView>> view = viewAt(m_libs, file, lastId(processNo), &catalogue);
    if (!view)
        return fail(lastId(processNo), QStringLiteral("no last state of this process number"));
    return std::move(*view);
}

Result<void> ViewStore::saveLast(qint32 processNo, const SavedView& view)
{
    if (!profile::writeStrings(m_libs, Section, viewKeys(lastId(processNo), view, m_libs), m_file, ViewFileMaxBytes))
        return writeFailure(m_file);
    return {};
}

} // namespace zks
