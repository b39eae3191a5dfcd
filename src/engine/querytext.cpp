/*
 * Builds one text from a statistic's pair, measure and filters, so that equal requests compare
 * equal as strings. Names are lowercased and escaped first, then empty filters are dropped and the
 * rest sorted, and the parts are joined with ";".
 */
#include "engine/querytext.h"

#include <algorithm>

namespace zks {
namespace {

QString escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        // "%" is escaped too, so that a name holding "%3B" becomes "%253B" and stays distinct from
        // one holding ";", which becomes "%3B".
        if (c == u'%' || c == u';' || c == u',' || c == u'=' || c == u'|' || c == u'\n' || c == u'\r')
            out += QStringLiteral("%%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString fieldText(const QString& column, const FieldGrain& grain)
{
    return grainedName(escaped(column.toLower()), grain);
}

} // namespace

QString canonicalQueryText(const QString& firstColumn, const FieldGrain& firstGrain, const QString& secondColumn,
                           const FieldGrain& secondGrain, Measure measure, const StockFilters& filters)
{
    QStringList parts{QStringLiteral("pair=") + fieldText(firstColumn, firstGrain) + QLatin1Char(',') +
                          fieldText(secondColumn, secondGrain),
                      QStringLiteral("measure=") + measureName(measure)};
    QList<FieldFilter> conditions;
    for (const FieldFilter& f : filters.conditions)
        if (!f.isEmpty())
            conditions << f;
    std::sort(conditions.begin(), conditions.end(),
              [](const FieldFilter& a, const FieldFilter& b) { return a.fieldName.toLower() < b.fieldName.toLower(); });
    for (const FieldFilter& f : conditions) {
        const QString name = escaped(f.fieldName.toLower());
        if (f.isDateRange()) {
            // All three texts go into one arg() call: in chained calls the "%2" of an escaped
            // comma ("%2C") in the name would be taken for a place marker. An open end stays
            // empty, as in "2024-01-01..".
            parts << QStringLiteral("date=%1=%2..%3")
                         .arg(name, f.from ? f.from->toString(Qt::ISODate) : QString(),
                              f.to ? f.to->toString(Qt::ISODate) : QString());
            continue;
        }
        QStringList values;
        for (const ValueInfo& v : f.values)
            values << escaped(v.Text);
        // Values given as b, a, b come out as "a,b".
        std::sort(values.begin(), values.end());
        values.removeDuplicates();
        parts << QStringLiteral("filter=%1=%2").arg(name, values.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace zks
