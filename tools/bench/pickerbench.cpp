/*
 * Times what a picker change costs for the counted grouping fields of the catalogue on one root.
 * The catalogue is reset and loaded again, then measureLoad takes each such field and alternates
 * the program's own load with the bare statement sent through a DirectDb. A second pass drops the
 * index of one text and one number field, measures again and rebuilds the index. Lines are printed
 * as they come; the slowest load and the two loads without an index also go into the summary.
 */
#include "pickerbench.h"

#include "catalogue/fieldcatalogue.h"
#include "demoroot.h"
#include "measure.h"
#include "selection/fieldpickers.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <stdexcept>

namespace zks::bench {
namespace {

struct Load
{
    Samples program, bare;
    qint32 values = 0;
    QString refusal; ///< why the program lists nothing for the field
};

/// The first picker's load of the field (a picker change) and its bare statement through the C API.
Load measureLoad(DirectDb& db, const FieldCatalogue& catalogue, const TableFieldInfo& field, int rounds)
{
    // Both closures write into this object, so values and refusal hold what the last run gave. A
    // refused load is timed like any other.
    Load load;
    const QByteArray bare = valueStatement(field, fieldKindOf(field), firstItemsRules().scope).toUtf8();
    const auto program = [&](bool keep) {
        // A new state each time, so that no run finds the values of the run before.
        SelectionState state;
        const double start = now();
        const LoadReply reply = loadFirstItems(state, catalogue, field.ShowName);
        if (keep)
            load.program.add(now() - start);
        load.values = state.FirstItemCount();
        load.refusal = reply.loaded ? QString() : reply.refusal + reply.messages.join(QLatin1Char(' '));
    };
    const auto direct = [&](bool keep) {
        const double start = now();
        db.readAll(bare);
        if (keep)
            load.bare.add(now() - start);
    };
    // One run of each is thrown away, so that the first timed round does not pay for cold caches.
    program(false);
    direct(false);
    alternate(rounds, {[&] { program(true); }, [&] { direct(true); }});
    return load;
}

QString loadLine(const TableFieldInfo& field, const Load& load)
{
    // arg() fills the places by number, not by position, so %6 takes the last argument although it
    // stands before %4.
    return QStringLiteral("    %1 (%2, %3 values%6): program %4, bare statement %5")
        .arg(field.ShowName, field.FieldName)
        .arg(load.values)
        .arg(load.program.text(), load.bare.text(),
             load.refusal.isEmpty() ? QString() : QStringLiteral("; not listed: ") + load.refusal);
}

} // namespace

void benchPickerChanges(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary)
{
    catalogue.reset();
    if (catalogue.GetSampleInfoTableFields() < 0)
        throw std::runtime_error("the field catalogue does not load");
    const auto db = DirectDb::open(root);
    print(QStringLiteral("  picker changes with the demo's indexes (one led by every field):"));
    double slowest = 0;
    QString slowestField;
    for (const TableFieldInfo& field : catalogue.TableFields()) {
        if (!isGroupingField(field))
            continue;
        if (!isCounted(field)) {
            print(QStringLiteral("    %1 (%2, type word %3): offered, and loads nothing")
                      .arg(field.ShowName, field.FieldName, field.TypeWord));
            continue;
        }
        const Load load = measureLoad(*db, catalogue, field, rounds);
        print(loadLine(field, load));
        // Strictly greater, so of two equal medians the field met first stays named.
        if (load.program.median() > slowest) {
            slowest = load.program.median();
            slowestField = QStringLiteral("%1 (%2 values)").arg(field.ShowName).arg(load.values);
        }
    }
    summary << QStringLiteral("%1: slowest picker change %2 s, %3 (target <= 0.1 s: %4)")
                   .arg(root.label())
                   .arg(slowest, 0, 'f', 4)
                   .arg(slowestField, slowest <= 0.1 ? QStringLiteral("met") : QStringLiteral("MISSED"));

    // The same loads without the index: what a real database without it costs.
    print(QStringLiteral("  picker changes without the field's own index:"));
    for (const char* name : {"chr_region", "num_age"}) {
        TableFieldInfo field;
        for (const TableFieldInfo& f : catalogue.TableFields())
            if (f.FieldName == QLatin1String(name))
                field = f;
        QString create;
        for (const QString& statement : demo::indexStatements(true))
            if (statement.endsWith(QStringLiteral("(%1)").arg(field.FieldName)))
                create = statement;
        // Sections count from 0, so this is the third word: CREATE INDEX name ON ... gives name.
        const QString index = create.section(QLatin1Char(' '), 2, 2);
        db->exec("DROP INDEX IF EXISTS " + index.toUtf8());
        const Load load = measureLoad(*db, catalogue, field, rounds);
        // Rebuilt and analysed before the next field is measured, so that each measurement lacks
        // only its own index.
        db->exec(create.toUtf8());
        db->analyze(index);
        print(loadLine(field, load));
        summary << QStringLiteral("%1: picker change on %2 without %3: %4 s")
                       .arg(root.label(), field.ShowName, index)
                       .arg(load.program.median(), 0, 'f', 4);
    }
}

} // namespace zks::bench
