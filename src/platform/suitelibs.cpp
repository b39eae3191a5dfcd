/*
 * Builds a suite context from a cleaned root and resolves suite paths below it.
 */
#include "platform/suitelibs.h"

#include "platform/libstate.h"
#include "platform/suiteroot.h"

namespace zks {

SuiteLibs::SuiteLibs(const QString& root) : SuiteLibs(root, EntryEnvironment{}) {}

SuiteLibs::SuiteLibs(const QString& root, const EntryEnvironment& environment)
    : m_root(suite::cleanRoot(root)), m_environment(environment), m_state(std::make_unique<State>())
{
}

// Defined here, where State is complete, as the unique_ptr needs to delete it.
SuiteLibs::~SuiteLibs() = default;

QString SuiteLibs::localPath(const QString& relative) const
{
    return suite::localPath(m_root, relative);
}

} // namespace zks
