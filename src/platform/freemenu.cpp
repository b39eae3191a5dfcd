// Stand-in for the suite's free-menu service. It has no menu of its own here: it records that
// the menu-entry file changed, which is all this program relies on.
#include "platform/libstate.h"
#include "platform/suitelibs.h"

#include <QString>

qint32 zks_gm_freem_open(zks::SuiteLibs& libs)
{
    libs.state().freeMenuOpen = true;
    return 0;
}

qint32 zks_gm_freem_set(zks::SuiteLibs& libs, qint32 value)
{
    if (!libs.state().freeMenuOpen)
        return -1;
    libs.log().write(2, QStringLiteral("zks_gm_freem-set"), QStringLiteral("menu reload %1").arg(value));
    return 0;
}

qint32 zks_gm_freem_close(zks::SuiteLibs& libs)
{
    const bool wasOpen = libs.state().freeMenuOpen;
    libs.state().freeMenuOpen = false;
    return wasOpen ? 0 : -1;
}
