#pragma once

namespace zks {

/// Maps the suite's Song family (宋体, also named SimSun) to a serif for Latin letters and digits and
/// to the Song/Ming faces installed here for Chinese, so that windows, charts and reports designed in it read well.
/// The first call installs the mapping; later calls do nothing.
void installSuiteFonts();

} // namespace zks
