#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <memory>

namespace zks {
class SuiteLibs;
}

namespace zks::web {

/// The people who may sign in to the web view: etc/zks_web_users.ini of the suite root, section [USERS], one
/// key a user whose value is a salted, memory-hard hash of the password (never the password). The file must be
/// a regular file of mode 0600; one that group or others may read is refused. Writes go through the settings
/// layer (its lock and whole-file replace); a removed user's key stays with an empty value.
///
/// Names are exact: two names are the same user only when they are the same characters (no case folding, no
/// Unicode normalisation). The file is UTF-8, begins with a byte-order mark and says so in [FILE]
/// Encoding=UTF-8; since the settings layer matches keys without regard to case, a key holds the name with every
/// character that has a case folding of its own (capital letters, mostly) and "%" written as %XX of its UTF-8
/// bytes ("Wang" is %57ang, 王医生 stays 王医生). A file without that mark is one of an older version: its
/// names are in the suite's code page (in UTF-8 when it begins with a byte-order mark) and match without regard
/// to case, as they always did; the next add or remove rewrites it in the new form, each name as it was first
/// added, removed users left out.
///
/// Readers keep the parsed file and read it again only when its inode, size, mode or times changed, so that
/// asking per request is cheap and sees a change another process made at once. Safe from several threads.
class WebUsers final
{
public:
    explicit WebUsers(SuiteLibs& libs);
    ~WebUsers();
    Q_DISABLE_COPY_MOVE(WebUsers)

    /// The file, as a local path.
    QString file() const { return m_file; }

    /// Why a user name cannot be stored (empty when it can): 1 to 64 characters, no control characters, no
    /// lone surrogates, none of the settings file's own "=[];#", no blanks at its ends.
    static QString nameProblem(const QString& name);
    /// Why a password is refused (empty when it is fine): at least 8 characters.
    static QString passwordProblem(const QString& password);
    /// The memory one password check takes (the hash's memory cost), in bytes.
    static qint64 checkMemoryBytes();

    /// What add() does when the name is a user already.
    enum class Existing { Refuse, Replace };
    /// Stores a user (or, with Existing::Replace, a new password of one) with a fresh salt.
    Result<void> add(const QString& name, const QString& password, Existing existing = Existing::Refuse);
    /// Removes a user; a name that is not there is a failure.
    Result<void> remove(const QString& name);
    /// Whether the file can be read as it must be (exists, mode 0600); the failure says why not.
    Result<void> usable() const;
    /// Whether the name is a user now, compared exactly (as add() compares it, also in a file of an older
    /// version).
    bool exists(const QString& name) const;
    /// What identifies the user's password as it is stored now: it changes with every new password and is
    /// empty when the name is no user (or the file cannot be used).
    QByteArray stamp(const QString& name) const;
    /// True when the name is a user and the password is theirs; *stamp is then the stamp of the password
    /// checked. Takes the same time for an unknown name.
    bool verify(const QString& name, const QString& password, QByteArray* stamp = nullptr) const;

    struct State;

private:
    std::shared_ptr<const State> current() const;
    QString storedHash(const QString& name) const;
    Result<void> store(const QString& name, const QString& hash, bool mustExist, bool mayExist);

    SuiteLibs& m_libs;
    QString m_file;
    /// The context the UTF-8 file is read and written in: the suite's own has the suite's code page.
    std::unique_ptr<SuiteLibs> m_utf8;
    mutable QMutex m_mutex;
    mutable std::shared_ptr<const State> m_state;
};

} // namespace zks::web
