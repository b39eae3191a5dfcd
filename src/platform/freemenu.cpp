// Stand-in for the suite's free-menu service. It has no menu of its own here: it records that
// the menu-entry file changed, which is all this program relies on.
#include "platform/processlog.h"
#include "platform/suitelibs.h"

#include <QString>

namespace {
bool g_open = false;
}

qint32 zks_gm_freem_open()
{
    g_open = true;
    return 0;
}

qint32 zks_gm_freem_set(qint32 value)
{
    if (!g_open)
        return -1;
    zks::processLog().write(2, QStringLiteral("zks_gm_freem-set"), QStringLiteral("menu reload %1").arg(value));
    return 0;
}

qint32 zks_gm_freem_close()
{
    const bool wasOpen = g_open;
    g_open = false;
    return wasOpen ? 0 : -1;
}
