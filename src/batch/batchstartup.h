#pragma once

#include "platform/result.h"

namespace zks {
class Suite;
}

namespace zks::batch {

/// What a failed environment gives as the failure's `what`: the first line the window shows for it.
QString environmentFailedText();

/// The program's start-up without its window, on the suite context: Env on its root, the language file (the
/// suite's LangId setting when langId is negative), the user check, the report login and the field catalogue of
/// sample_info. Messages go to standard error. When the environment itself cannot be opened the failure's
/// `what` is environmentFailedText() and Env's reason its `why`; nothing is left to shut down then.
Result<void> startUp(Suite& suite, qint32 langId);

/// Closes what startUp() opened; nothing when the environment never opened.
void shutDown(Suite& suite);

} // namespace zks::batch
