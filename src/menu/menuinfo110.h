#pragma once

#include <QString>

#include <array>

namespace zks {

class SuiteLibs;

/// One entry of the suite's free menu: the program it starts, the parameter it passes and its text.
struct MenuEntry110
{
    QString Exe;
    QString Parameter;
    QString MenuName;

    bool operator==(const MenuEntry110&) const = default;
};

/// The suite's free-menu entries as "\etc\zks_110.ini" holds them. Entries are numbered from 1.
struct MenuInfo110
{
    /// The limit of the menu: the record has room for exactly this many entries.
    static constexpr qint32 MaxEntries = 20;

    /// The number of valid entries, 0 to MaxEntries after a read.
    qint32 Num = 0;
    std::array<MenuEntry110, MaxEntries> Entries;

    /// Entry n, 1 to MaxEntries.
    MenuEntry110& entry(qint32 n) { return Entries.at(static_cast<std::size_t>(n - 1)); }
    const MenuEntry110& entry(qint32 n) const { return Entries.at(static_cast<std::size_t>(n - 1)); }
};

/// Fills the record from the menu file, reading the whole file once so that the entries all come
/// from one state of it. A missing file, or a "NUM" that is missing, negative or not a number,
/// gives no entries; more than MaxEntries are cut to MaxEntries. Values are cut to 127 bytes of the
/// code page and trimmed. Failures are logged, never reported.
void Get110MenuInfo(SuiteLibs& libs, MenuInfo110& info);

/// Writes "NUM" and entries 1 to Num to the menu file in one rewrite, creating it when missing;
/// keys of higher numbers stay as they are. Failures are logged, never reported.
void Set110MenuInfo(SuiteLibs& libs, const MenuInfo110& info);

/// The local path of the menu file below the suite root.
QString menuInfo110Path(const SuiteLibs& libs);

} // namespace zks
