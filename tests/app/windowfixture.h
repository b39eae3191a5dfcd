#pragma once

#include "app/zks_frmstat11004.h"
#include "fakes.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"

#include <memory>

namespace zks::test {

/// A demo suite root, the test doubles and the real statistics window on them.
struct WindowFixture
{
    explicit WindowFixture(const demo::RootOptions& options) : root(options), ui(root.file(QStringLiteral("print"))) {}
    ~WindowFixture() { closeWindow(); }
    Q_DISABLE_COPY_MOVE(WindowFixture)

    zks_frmstat11004& start(const QString& commandLine = QStringLiteral("0"))
    {
        window = std::make_unique<zks_frmstat11004>(root.suite(), ui.services());
        window->Form_Load(commandLine);
        return *window;
    }

    /// Unloads the window as closing it would, unless it has ended already.
    void closeWindow()
    {
        if (window && !window->hasEnded())
            window->Form_Unload(0);
    }

    TestRoot root;
    FakeUiServices ui;
    std::unique_ptr<zks_frmstat11004> window;
};

} // namespace zks::test
