#pragma once

#include "exports/exporttable.h"

namespace zks {

class SuiteLibs;

/// The headings, sheet names and title of an export in the interface language, with the two fields' labels as the
/// headings of their columns.
ExportTexts exportTexts(SuiteLibs& libs, const QString& firstLabel, const QString& secondLabel,
                        const QString& title = {});

} // namespace zks
