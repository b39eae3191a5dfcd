#pragma once

#include "platform/result.h"

#include <QString>

namespace zks {
class SuiteLibs;
}

namespace zks::web {

/// The people who may sign in to the web view: etc/zks_web_users.ini of the suite root, section [USERS], one
/// key a user name whose value is a salted, memory-hard hash of the password (never the password). The file
/// must be a regular file of mode 0600; one that group or others may read is refused. Writes go through the
/// settings layer (its lock and whole-file replace); a removed user's key stays with an empty value.
class WebUsers final
{
public:
    explicit WebUsers(SuiteLibs& libs);

    /// The file, as a local path.
    QString file() const { return m_file; }

    /// Why a user name cannot be stored (empty when it can): 1 to 64 characters, no control characters, none
    /// of the settings file's own "=[];#", no blanks at its ends.
    static QString nameProblem(const QString& name);
    /// Why a password is refused (empty when it is fine): at least 8 characters.
    static QString passwordProblem(const QString& password);

    /// Stores a user (or a new password of one) with a fresh salt.
    Result<void> add(const QString& name, const QString& password);
    /// Removes a user; a name that is not there is a failure.
    Result<void> remove(const QString& name);
    /// Whether the file can be read as it must be (exists, mode 0600); the failure says why not.
    Result<void> usable() const;
    /// True when the name is a user and the password is theirs. Takes the same time for an unknown name.
    bool verify(const QString& name, const QString& password) const;

private:
    QString storedHash(const QString& name) const;

    SuiteLibs& m_libs;
    QString m_file;
};

} // namespace zks::web
