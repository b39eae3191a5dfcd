#pragma once

#include <QString>

namespace zks {

/// One value of a grouping field.
struct ValueInfo
{
    qint32 Id = 0;    ///< link-table key, numeric value, or running number of a text value; 0 for "_Other"
    QString Text;     ///< shown text; "------" for blank text values, "_Other" for the catch-all entry
    qint32 Color = 0; ///< 0x00BBGGRR, second-level values only
    /// Text fields: the value exactly as the database holds it, which the count statements compare
    /// with, since the shown Text may be cleaned. Empty when Text is the stored value itself.
    QString Stored{};
};

} // namespace zks
