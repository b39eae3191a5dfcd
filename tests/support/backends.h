#pragma once

#include <QtGlobal>
#include <QtTest/QTest>

namespace zks::test {

/// True where every database backend and outside tool must really be exercised: scripts/test and CI
/// set $ZKS_REQUIRE_ALL_BACKENDS=1, so that a missing server, driver or tool cannot pass as a skip.
inline bool allBackendsRequired()
{
    return qEnvironmentVariable("ZKS_REQUIRE_ALL_BACKENDS") == QLatin1String("1");
}

} // namespace zks::test

/// Skips the test for a missing server, driver or tool, or fails it where every backend is required.
#define ZKS_SKIP_OR_FAIL(reason)                                                                                       \
    do {                                                                                                               \
        if (::zks::test::allBackendsRequired())                                                                        \
            QFAIL(reason);                                                                                             \
        else                                                                                                           \
            QSKIP(reason);                                                                                             \
    } while (false)
