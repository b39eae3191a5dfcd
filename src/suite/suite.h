#pragma once

#include "catalogue/fieldcatalogue.h"
#include "report/dataenvironment.h"
#include "services/env.h"
#include "services/reportconnection.h"

namespace zks {

/// One suite context: the environment (root, connection), the field catalogue read on it, the
/// report's login and the report's data environment. Each entry point makes one and hands its
/// pieces down by reference; tests make as many as they need, each on its own root.
class Suite final
{
public:
    Suite() = default;
    Q_DISABLE_COPY_MOVE(Suite)

    Env& env() { return m_env; }
    FieldCatalogue& catalogue() { return m_catalogue; }
    ReportConnection& reportConnection() { return m_reportConnection; }
    DataEnvironment& dataEnvironment() { return m_dataEnvironment; }

private:
    // Declared in the order they depend on each other, so that they are destroyed in reverse.
    Env m_env;
    FieldCatalogue m_catalogue{m_env};
    ReportConnection m_reportConnection;
    DataEnvironment m_dataEnvironment{m_env, m_reportConnection};
};

} // namespace zks
