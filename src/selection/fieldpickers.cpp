/*
 * Decides which catalogue records may group a statistic and turns them into picker texts.
 * pickerEntries() puts each record through isGroupingField(), where both the column name and the
 * field kind can shut a field out.
 */
#include "selection/fieldpickers.h"

#include "catalogue/fieldcatalogue.h"
#include "services/apifunction.h"

#include <QSet>

namespace zks {

bool isGroupingField(const TableFieldInfo& field)
{
    // Names match exactly, letter case included; the set is built once, on the first call.
    static const QSet<QString> excludedColumns = {
        QStringLiteral("num_id"),       QStringLiteral("num_no"),    QStringLiteral("num_node"),
        QStringLiteral("chr_querypos"), QStringLiteral("chr_code"),  QStringLiteral("chr_liscode"),
        QStringLiteral("chr_linkcode"), QStringLiteral("chr_pic"),   QStringLiteral("num_deleted"),
        QStringLiteral("num_webstate"), QStringLiteral("num_state"),
    };
    const FieldKind kind = fieldKindOf(field);
    return !excludedColumns.contains(field.FieldName) && kind != FieldKind::DateTime && kind != FieldKind::Fraction;
}

QStringList pickerEntries(const SuiteLibs& libs, const QList<TableFieldInfo>& fields, const QString& otherPickerText)
{
    QStringList entries;
    for (const TableFieldInfo& field : fields) {
        // The other picker lists escaped names, so a name with an apostrophe is not recognised here.
        if (!isGroupingField(field) || field.ShowName == otherPickerText)
            continue;
        // Skipped records leave no gap, so an entry's position in the list is not its catalogue
        // index.
        entries << GetSQLStrJR(libs, field.ShowName);
    }
    return entries;
}

} // namespace zks
