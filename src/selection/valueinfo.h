#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zks {

/// A period or band of a field grouped by its grain (catalogue/fieldgrain.h).
struct BucketEntry
{
    QString condition; ///< the condition on sample_info that picks the entry's samples, as every statement takes it
    QString key;       ///< what the grouped statement's grain expression gives its samples; "" for NULL
};

/// One value of a grouping field.
struct ValueInfo
{
    qint32 Id = 0;    ///< link-table key, numeric value, or running number of a text value; 0 for "_Other"
    QString Text;     ///< shown text; "------" for blank text values, "_Other" for the catch-all entry
    qint32 Color = 0; ///< 0x00BBGGRR, second-level values only
    /// Text fields: the value exactly as the database holds it, which the count statements compare
    /// with, since the shown Text may be cleaned. Empty when Text is the stored value itself.
    /// Numeric and coded fields: the exact decimal form of a stored number or key that is not a 32-bit whole
    /// number ("0.1", "40.5"), compared as it stands; empty for whole numbers, which compare by Id.
    QString Stored{};
    /// Text fields: the stored bytes of a value that is no text the statements can carry (bytes that
    /// are not UTF-8, a NUL, a BLOB); compared byte for byte, Stored then holds their reading. Empty for
    /// every other value, whose Stored is the stored text character for character.
    QByteArray StoredBytes{};
    /// StoredBytes are a BLOB (an empty one too), not a text.
    bool StoredBlob = false;
    /// The blank entry "------" of a text field: the stored blank texts (NULL aside) the load found;
    /// nullopt when the entry was not made by a load, and then it stands for every blank text.
    std::optional<QStringList> BlankForms{};
    /// "_Other" of a coded field: the keys of the entries listed before it, each in its exact decimal form
    /// ("3", "9.5"); nullopt when the entry was not made by a load, and then every code outside the link
    /// table is "_Other".
    std::optional<QStringList> ListedKeys{};

    /// A period or band rather than a stored value: its condition then stands in every statement.
    std::optional<BucketEntry> Bucket{};

    /// True when the value is compared by StoredBytes.
    bool storedAsBytes() const { return StoredBlob || !StoredBytes.isEmpty(); }
};

} // namespace zks
