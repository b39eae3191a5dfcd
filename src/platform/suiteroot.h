#pragma once

#include <QString>

/// Where the suite lives on this machine and what this machine is called.
namespace zks::suite {

/// The suite root an entry point starts on: the root its environment names ($ZKS_ROOT, EntryEnvironment), else
/// the parent of the folder that holds the executable; no trailing separator.
QString rootPath(const QString& named);

/// Maps a suite-relative path written with backslashes ("\etc\zks_11004.ini") or forward
/// slashes below root to a local file path.
QString localPath(const QString& root, const QString& relative);

/// The root as a context keeps it: absolute and clean, without a trailing separator.
QString cleanRoot(const QString& root);

/// This computer's name: the name given (from $ZKS_HOSTNAME, EntryEnvironment) when there is one, else the
/// machine's host name.
QString hostName(const QString& named);

} // namespace zks::suite
