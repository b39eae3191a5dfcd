#pragma once

#include "catalogue/fieldcatalogue.h"
#include "report/dataenvironment.h"
#include "services/env.h"
#include "services/reportconnection.h"

namespace zks {

/// One suite context on one root: the suite's libraries (log, code page, language file, window
/// registry), the environment (connection), the field catalogue read on it, the report's login and
/// the report's data environment. Each entry point makes one and hands its
/// pieces down by reference; tests make as many as they need, each on its own root.
class Suite final
{
public:
    explicit Suite(const QString& root) : m_libs(root) {}
    /// The context of an entry point, with what its environment names.
    Suite(const QString& root, const EntryEnvironment& environment) : m_libs(root, environment) {}
    Q_DISABLE_COPY_MOVE(Suite)

    SuiteLibs& libs() { return m_libs; }
    Env& env() { return m_env; }
    FieldCatalogue& catalogue() { return m_catalogue; }
    ReportConnection& reportConnection() { return m_reportConnection; }
    DataEnvironment& dataEnvironment() { return m_dataEnvironment; }

private:
    // Declared in the order they depend on each other, so that they are destroyed in reverse.
    SuiteLibs m_libs;
    Env m_env{m_libs};
    FieldCatalogue m_catalogue{m_env};
    ReportConnection m_reportConnection;
    DataEnvironment m_dataEnvironment{m_env, m_reportConnection};
};

} // namespace zks
