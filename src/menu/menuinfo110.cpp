/*
 * Reads and writes the suite's menu file as one record: a count and three strings for each entry,
 * in one section under numbered keys. Reading takes a snapshot and fills the record from it entry
 * by entry; writing gathers the values in a list and passes them on in a single call. Both
 * directions limit the count to the record's capacity and log standard exceptions under one source
 * instead of passing them to the caller.
 */
#include "menu/menuinfo110.h"

#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "services/apifunction.h"

#include <QList>

#include <algorithm>
#include <exception>
#include <utility>

namespace zks {
namespace {

const QString Source = QStringLiteral("ZK_Function-Get110MenuInfo");
const QString Section = QStringLiteral("SYSTEM");
const QString NumKey = QStringLiteral("NUM");

QString entryKey(qint32 n, const char* name)
{
    // Entry 3 with "_Exe" gives the key "V3_Exe".
    return QLatin1Char('V') + QString::number(n) + QLatin1String(name);
}

void logFailure(const SuiteLibs& libs, const QString& description)
{
    libs.log().write(1, Source, description);
}

} // namespace

QString menuInfo110Path(const SuiteLibs& libs)
{
    return libs.localPath(QStringLiteral("\\etc\\zks_110.ini"));
}

void Get110MenuInfo(SuiteLibs& libs, MenuInfo110& info)
{
    try {
        // The record is touched only once the snapshot exists; if this throws, it keeps the
        // contents the caller passed in.
        const profile::Snapshot file(libs, menuInfo110Path(libs));
        const qint32 num = file.readInt(Section, NumKey, 0);
        // entry() throws outside 1 to 20, so the count is limited before it drives the loop: 25
        // becomes 20 and -1 becomes 0.
        info.Num = std::clamp(num, 0, MenuInfo110::MaxEntries);
        // Entries past the count are not cleared, so a record used before keeps its old strings
        // there.
        for (qint32 n = 1; n <= info.Num; ++n) {
            MenuEntry110& entry = info.entry(n);
            entry.Exe = TRIMCDATA(libs, file.readString(Section, entryKey(n, "_Exe"), QString()));
            entry.Parameter = TRIMCDATA(libs, file.readString(Section, entryKey(n, "_Parameter"), QString()));
            entry.MenuName = TRIMCDATA(libs, file.readString(Section, entryKey(n, "_MenuName"), QString()));
        }
    } catch (const ZksError& e) {
        logFailure(libs, e.description());
    } catch (const std::exception& e) {
        logFailure(libs, QString::fromUtf8(e.what()));
    }
}

void Set110MenuInfo(SuiteLibs& libs, const MenuInfo110& info)
{
    try {
        // Num is a public field that callers change directly, so it is limited again before it is
        // written and drives the loop.
        const qint32 num = std::clamp(info.Num, 0, MenuInfo110::MaxEntries);
        QList<std::pair<QString, QString>> values;
        // One value for the count and three for each entry: 2 entries give 7.
        values.reserve(1 + 3 * num);
        values.append({NumKey, QString::number(num)});
        for (qint32 n = 1; n <= num; ++n) {
            const MenuEntry110& entry = info.entry(n);
            values.append({entryKey(n, "_Exe"), entry.Exe});
            values.append({entryKey(n, "_Parameter"), entry.Parameter});
            values.append({entryKey(n, "_MenuName"), entry.MenuName});
        }
        // One rewrite for the whole record: another program reading the file meanwhile never
        // sees a "NUM" that does not match the entries.
        const QString path = menuInfo110Path(libs);
        // A false result comes without an exception, so it needs its own log line.
        if (!profile::writeStrings(libs, Section, values, path))
            logFailure(libs, QStringLiteral("Path/File access error: ") + path);
    } catch (const ZksError& e) {
        logFailure(libs, e.description());
    } catch (const std::exception& e) {
        logFailure(libs, QString::fromUtf8(e.what()));
    }
}

} // namespace zks
