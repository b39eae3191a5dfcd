#pragma once

#include "batch/batchrun.h"
#include "batch/resultrows.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zks {
class DbConnection;
class FieldCatalogue;
class Suite;
} // namespace zks

/// The check behind zks_headless, the tests and `zks_export --verify`: a batch run whose every count must
/// equal one GROUP BY over the same database, and whose rows the database and the report must give back
/// exactly as the run wrote them.
namespace zks::headless {

using batch::ReportRows;
using batch::ResultRow;
using batch::RunHooks;
using batch::storedRows;

/// A short fingerprint of a set of rows, independent of their order.
QString digest(const QList<ResultRow>& rows);

/// A checked run and what came back.
struct RunOutcome : batch::RunOutcome
{
    QList<ResultRow> stored; ///< the host's rows read back on the suite connection after the run
    ReportRows report;       ///< what the report read
    QStringList mismatches;  ///< every count unlike the GROUP BY, every difference between the three

    bool ok() const { return batch::RunOutcome::ok() && mismatches.isEmpty(); }
};

/// Every count of a run against one GROUP BY over the same stock; the differences, empty when all agree.
QStringList independentMismatches(DbConnection& connection, const FieldCatalogue& catalogue,
                                  const SelectionState& state);

/// Runs the statistics as batch::runStatistics() does, reads the report's rows where the window would show
/// them, reads the host's rows back and compares all three with each other and with the GROUP BY.
RunOutcome runStatistics(Suite& suite, const QString& firstField, const QString& secondField,
                         const RunHooks& hooks = {});

/// One line that names the run and the fingerprints of what was written, stored and reported.
QString summaryLine(int run, const QString& host, const QString& firstField, const QString& secondField,
                    const RunOutcome& outcome);

} // namespace zks::headless
