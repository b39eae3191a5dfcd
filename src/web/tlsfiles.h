#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zks::web {

/// What the server should say at start about its certificate and key, which it serves with all the same (a site
/// may have its reasons): a certificate past its end date, with that date, and a key file that others than its
/// owner and group can read, with its mode. One line each; none when both are fine or a file cannot be read (the
/// server's start says so then).
QStringList tlsFileWarnings(const QString& certificateFile, const QString& keyFile, const QDateTime& now);

} // namespace zks::web
