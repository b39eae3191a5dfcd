#pragma once

#include "platform/suitelog.h"

namespace zks {

/// The suite log of this process. Env configures it at start-up; the suite's libraries write to it too.
SuiteLog& processLog();

} // namespace zks
