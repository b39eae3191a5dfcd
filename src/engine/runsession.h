#pragma once

#include "platform/stopsignal.h"

namespace zks {

/// What the runs of one window (or one batch command) share over its life.
struct RunSession
{
    /// The Stop command of the run under way; cleared when a run starts.
    StopSignal stop;
    /// The question whether to count in one statement from now on has been asked.
    bool fastMethodOffered = false;
};

} // namespace zks
