#pragma once

namespace zks {

/// Maps the suite's Song family (宋体, also named SimSun) to the Song/Ming faces installed here,
/// then to CJK sans faces, so that windows, charts and reports designed in it show Chinese text.
/// The first call installs the mapping; later calls do nothing.
void installSuiteFonts();

} // namespace zks
