#pragma once

#include <QtTest>

/// Verifies that a zks::Result holds a value, and shows its failure (what and why) when it does not.
#define QVERIFY_OK(expression)                                                                                         \
    do {                                                                                                               \
        const auto zksResult = (expression);                                                                           \
        QVERIFY2(zksResult.ok(), zksResult.ok() ? "" : qPrintable(zksResult.failure().text()));                        \
    } while (false)
