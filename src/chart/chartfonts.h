#pragma once

#include <QFont>

namespace zks {

/// Maps the suite's family 宋体 to the Ming face installed here, so that labels designed in it
/// show Chinese text. Safe to call more than once.
void installSuiteFontSubstitutes();

/// The font of chart text (axes, categories, legend): a sans face that carries Chinese.
QFont chartFont(qreal pointSize = 9.0);

} // namespace zks
