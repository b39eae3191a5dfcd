#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

/// The lists of texts that the command lines and the web's addresses take (--values, --filter, --cell, --pair,
/// values=, filter=, cell=): texts between commas, as a CSV line writes them, so that a text may hold a comma.
namespace zks::batch {

/// A list of texts split at its commas. A text that begins with a double quote runs to the next lone quote, commas
/// included, and "" inside it is one quote; any other text stands as it is, quotes inside included, so that a plain
/// list reads as it always did. A quote left open, or text after a closing quote, fails.
Result<QStringList> parseValueList(const QString& text);

/// The list as parseValueList() reads it back: a text with a comma, or one that begins with a quote, in quotes.
QString valueListText(const QStringList& texts);

/// The list with every text in quotes, so that it can only be read one way.
QString quotedValueList(const QStringList& texts);

} // namespace zks::batch
