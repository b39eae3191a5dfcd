#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zks {

/// One value of a grouping field.
struct ValueInfo
{
    qint32 Id = 0;    ///< link-table key, numeric value, or running number of a text value; 0 for "_Other"
    QString Text;     ///< shown text; "------" for blank text values, "_Other" for the catch-all entry
    qint32 Color = 0; ///< 0x00BBGGRR, second-level values only
    /// Text fields: the value exactly as the database holds it, which the count statements compare
    /// with, since the shown Text may be cleaned. Empty when Text is the stored value itself.
    /// Numeric fields: the exact decimal form of a stored number that is not a 32-bit whole number
    /// ("0.1", "40.5"), compared as it stands; empty for whole numbers, which compare by Id.
    QString Stored{};
    /// Text fields: the stored bytes of a value that is no text the statements can carry (bytes that
    /// are not UTF-8, a NUL); compared byte for byte. Empty for every other value.
    QByteArray StoredBytes{};
    /// The blank entry "------" of a text field: the stored blank texts (NULL aside) the load found;
    /// nullopt when the entry was not made by a load, and then it stands for every blank text.
    std::optional<QStringList> BlankForms{};
    /// "_Other" of a coded field: the keys of the entries listed before it; nullopt when the entry
    /// was not made by a load, and then every code outside the link table is "_Other".
    std::optional<QList<qint32>> ListedKeys{};
};

/// The count of one second-level value inside one group.
struct GroupItem
{
    ValueInfo Value;
    qint32 Count = 0;
    float Rate = 0.0f; ///< Count / Total as a fraction, 0 when Total is 0
};

/// One first-level value with the results of the last run that counted it.
struct GroupInfo
{
    ValueInfo Value;
    qint32 ItemCount = 0;
    QList<GroupItem> Items; ///< entry j (1-based) is Items[j - 1]
    qint32 Total = 0;
    qint32 Selected = 0; ///< 1 when listed in lstSelect (to be counted)
};

/// Special value texts.
inline QString blankValueText()
{
    return QStringLiteral("------");
}
inline QString otherValueText()
{
    return QStringLiteral("_Other");
}

/// The shared state of the statistics window. Lists are numbered from 1 in every routine:
/// entry i of FirstItems is FirstItems[i - 1]. The counts are derived, so a list and its count
/// can never disagree.
struct SelectionState
{
    QList<GroupInfo> FirstItems;
    QList<ValueInfo> SecondItems;
    qint32 FirstFieldIndex = 0;  ///< catalogue index (1-based) of the first-level field, 0 when none
    qint32 SecondFieldIndex = 0; ///< catalogue index (1-based) of the second-level field, 0 when none
    qint32 SelectedGroupCount = 0;
    qint32 ChartType = 0;
    QString ChartTitle;
    qint32 GrandTotal = 0;
    qint32 ProgressTotal = 0;
    qint32 ProgressPos = 0;

    // Start-up values.
    qint32 ProcessNo = 0;
    QString RootPath;
    QString IniFilePath;
    qint32 LangType = 0;
    qint32 LangId = 0;

    qint32 FirstItemCount() const { return static_cast<qint32>(FirstItems.size()); }
    qint32 SecondItemCount() const { return static_cast<qint32>(SecondItems.size()); }
};

} // namespace zks
