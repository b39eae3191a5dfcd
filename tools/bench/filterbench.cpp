/*
 * Times the same two-level count twice, once plain and once with a filter on freezer 2, and does
 * so for each counting method. Both selections come from one load of the picker values, so the
 * filter is all that differs between them. The figures are printed at once, and the ratio also
 * goes to the summary.
 */
#include "filterbench.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/samplecounts.h"
#include "measure.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <stdexcept>

namespace zks::bench {

void benchFilter(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary)
{
    const QString first = QStringLiteral("样品类型");
    const QString second = QStringLiteral("容器");
    SelectionState plain;
    if (!loadFirstItems(plain, catalogue, first).loaded || !loadSecondItems(plain, catalogue, second).loaded)
        throw std::runtime_error("cannot load the values of the sample types and containers");
    SelectionState filtered = plain;
    filtered.Filters.addValue(QStringLiteral("num_freezer"), ValueInfo{2, QStringLiteral("2"), 0, {}});

    DbConnection& connection = catalogue.env().Conn();
    for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
        Samples without, with;
        const auto count = [&](const SelectionState& base, Samples& into) {
            // Each run counts on a fresh copy, made before the clock starts, so no run sees what
            // an earlier one changed and the copying is not timed.
            SelectionState state = base;
            const double start = now();
            const CountStatus status = countGroupSamples(
                state, catalogue, second, connection, [](const ZksError& e) { throw e; }, method);
            // Only a finished count becomes a sample; any other status ends the benchmark.
            if (status != CountStatus::Done)
                throw std::runtime_error("a count failed");
            into.add(now() - start);
        };
        alternate(rounds, {[&] { count(plain, without); }, [&] { count(filtered, with); }});
        const QString name = method == CountMethod::Grouped ? QStringLiteral("grouped") : QStringLiteral("statements");
        print(QStringLiteral("    %1: without a filter %2, freezer 2 only %3, ratio %4")
                  .arg(name, without.text(), with.text(), ratioText(with, without)));
        summary << QStringLiteral("%1, %2, filter on the freezer: filtered/unfiltered %3 (target <= 1)")
                       .arg(root.label(), name, ratioText(with, without));
    }
}

} // namespace zks::bench
