#pragma once

// The state the suite's libraries keep for one suite context; only the libraries include this.
#include "platform/suitelibs.h"

#include <QHash>
#include <QLocalServer>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace zks {

struct LanguageState
{
    QMutex mutex;
    bool open = false;
    qint32 langId = 0;
    QHash<QString, QString> texts; // keys folded to lower case
};

struct WindowRegistryState
{
    bool open = false;
    std::function<void(quintptr)> restoreHandler;
    QHash<quintptr, std::shared_ptr<QLocalServer>> servers; // by window handle
    QHash<qint32, QString> found;                           // identifiers handed out by findproc
    qint32 nextId = 1;
};

struct SuiteLibs::State
{
    LanguageState language;
    WindowRegistryState windows;
    bool freeMenuOpen = false;
};

} // namespace zks
