/*
 * Keeps one log per process, constructed on the first call.
 */
#include "platform/processlog.h"

namespace zks {

SuiteLog& processLog()
{
    static SuiteLog log;
    return log;
}

} // namespace zks
