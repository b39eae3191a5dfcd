/*
 * Copies four environment variables into a fresh EntryEnvironment; an unset variable reads as an
 * empty string, just like one set to nothing.
 */
#include "platform/entryenvironment.h"

namespace zks {

EntryEnvironment EntryEnvironment::fromProcess()
{
    EntryEnvironment environment;
    environment.root = qEnvironmentVariable("ZKS_ROOT");
    environment.hostName = qEnvironmentVariable("ZKS_HOSTNAME");
    environment.rightsUser = qEnvironmentVariable("ZKS_SYSRIGHT_USER");
    environment.printPdf = qEnvironmentVariable("ZKS_PRINT_PDF");
    return environment;
}

} // namespace zks
