#pragma once

#include <QFont>

namespace zks {

/// The font of chart text (axes, categories, legend): a sans face that carries Chinese.
QFont chartFont(qreal pointSize = 9.0);

} // namespace zks
