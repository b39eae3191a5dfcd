#pragma once

#include "menu/menuinfo110.h"
#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"

#include <QFile>
#include <QStringList>

namespace zks::test {

/// The entries of a record as "exe|parameter|menu name" lines, so that a mismatch prints readably.
inline QStringList menuRows(const MenuInfo110& info)
{
    QStringList rows;
    for (qint32 n = 1; n <= info.Num; ++n)
        rows.append(info.entry(n).Exe + QLatin1Char('|') + info.entry(n).Parameter + QLatin1Char('|') +
                    info.entry(n).MenuName);
    return rows;
}

/// A record of the given entries.
inline MenuInfo110 menuOf(const QList<MenuEntry110>& entries)
{
    MenuInfo110 info;
    info.Num = static_cast<qint32>(entries.size());
    for (qint32 n = 1; n <= info.Num; ++n)
        info.entry(n) = entries.at(n - 1);
    return info;
}

/// Entry n of a menu written by some other suite program.
inline MenuEntry110 otherEntry(qint32 n)
{
    return MenuEntry110{QStringLiteral("prog%1.exe").arg(n), QStringLiteral("p%1").arg(n),
                        QStringLiteral("menu %1").arg(n)};
}

/// Writes the menu file of the context as another program would, lines in its code page.
inline bool writeMenuFile(const SuiteLibs& libs, const QStringList& lines)
{
    QFile file(menuInfo110Path(libs));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(libs.codePage().encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) >= 0;
}

/// The lines of a menu file with "NUM" and the entries 1 to count of otherEntry().
inline QStringList menuFileLines(const QString& numLine, qint32 count)
{
    QStringList lines{QStringLiteral("[SYSTEM]")};
    if (!numLine.isEmpty())
        lines.append(numLine);
    for (qint32 n = 1; n <= count; ++n) {
        const MenuEntry110 e = otherEntry(n);
        lines.append(QStringLiteral("V%1_Exe=%2").arg(n).arg(e.Exe));
        lines.append(QStringLiteral("V%1_Parameter=%2").arg(n).arg(e.Parameter));
        lines.append(QStringLiteral("V%1_MenuName=%2").arg(n).arg(e.MenuName));
    }
    return lines;
}

/// A key of the menu file as it stands, read straight from the file.
inline QString menuFileKey(const SuiteLibs& libs, const QString& key)
{
    return profile::readString(libs, QStringLiteral("SYSTEM"), key, QStringLiteral("<missing>"), menuInfo110Path(libs));
}

inline QByteArray menuFileBytes(const SuiteLibs& libs)
{
    QFile file(menuInfo110Path(libs));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace zks::test
