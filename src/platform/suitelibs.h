#pragma once

#include "platform/codepage.h"
#include "platform/entryenvironment.h"
#include "platform/suitelog.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace zks {

/// What the suite's libraries hold for one suite context: its root, its log, its code page, the
/// open language file, the window registrations and the free-menu session. Every call below takes
/// the context it works on, so that two contexts in one process never see each other's state.
class SuiteLibs final
{
public:
    /// The context of the suite at root (made absolute and clean, without a trailing separator).
    explicit SuiteLibs(const QString& root);
    /// The same, with what the entry point's environment names (host name, user account, PDF printer file).
    SuiteLibs(const QString& root, const EntryEnvironment& environment);
    ~SuiteLibs();
    Q_DISABLE_COPY_MOVE(SuiteLibs)

    QString root() const { return m_root; }
    /// A suite-relative path ("\etc\zksamples.ini") below the root, as a local path.
    QString localPath(const QString& relative) const;

    SuiteLog& log() { return m_log; }
    const SuiteLog& log() const { return m_log; }
    CodePage& codePage() { return m_codePage; }
    const CodePage& codePage() const { return m_codePage; }
    /// What the entry point's environment names; tests set it as a process's environment would.
    EntryEnvironment& environment() { return m_environment; }
    const EntryEnvironment& environment() const { return m_environment; }

    /// The libraries' own state; its parts are defined where the libraries are.
    struct State;
    State& state() { return *m_state; }

private:
    QString m_root;
    SuiteLog m_log;
    CodePage m_codePage;
    EntryEnvironment m_environment;
    std::unique_ptr<State> m_state;
};

} // namespace zks

// The suite's shared libraries, reached with the calls and results the suite defines for them, each
// on a suite context. Text buffers carry code-page bytes with a terminating NUL; statuses are
// negative on failure.

// Language service: texts by key from <root>/language/<LangId>/<project>.txt.
qint32 zks_lang_open_proa(zks::SuiteLibs& libs, const char* project, char* message, qint32 size);
// The same for a given language id instead of the suite's LangId setting.
qint32 zks_lang_open_langid(zks::SuiteLibs& libs, const char* project, qint32 langId, char* message, qint32 size);
qint32 zks_lang_getlangid(zks::SuiteLibs& libs);
qint32 zks_lang_getmsgA(zks::SuiteLibs& libs, const char* request, char* text, qint32 size, char* text2, qint32 size2);
qint32 zks_lang_close(zks::SuiteLibs& libs);

// Window registry: one registration per (process number, module) across the processes of this machine.
qint32 zks_mwin_open(zks::SuiteLibs& libs);
qint32 zks_mwin_findproc(zks::SuiteLibs& libs, qint32 processNo, qint32 module);
qint32 zks_mwin_restore(zks::SuiteLibs& libs, qint32 window);
qint32 zks_mwin_addwin(zks::SuiteLibs& libs, qint32 processNo, quintptr windowHandle, qint32 module);
qint32 zks_mwin_delwin(zks::SuiteLibs& libs, quintptr windowHandle);
qint32 zks_mwin_close(zks::SuiteLibs& libs);
/// How this process brings a registered window of its own back to the screen when another start asks.
void zks_mwin_setrestorehandler(zks::SuiteLibs& libs, std::function<void(quintptr windowHandle)> handler);

// Free menu service: told to take up the menu-entry file after every write.
qint32 zks_gm_freem_open(zks::SuiteLibs& libs);
qint32 zks_gm_freem_set(zks::SuiteLibs& libs, qint32 value);
qint32 zks_gm_freem_close(zks::SuiteLibs& libs);

// Credentials of the suite's database user, from <root>/etc/zks_db.ini, section [DATABASE], keys
// User and Password. The buffer is always filled (empty on failure); the status is -1 when the file
// cannot be read, CredentialsRefused when group or others may read it (it must be mode 0600),
// CredentialsNotAFile when it is not a regular file of a sane size. A user name is cut to the
// buffer; a password that does not fit it whole gives CredentialsTooLong, and one that begins or
// ends with a blank (quoted in the file), which the suite's callers trim away, CredentialsBlankEnds.
constexpr qint32 CredentialsRefused = -2;
constexpr qint32 CredentialsNotAFile = -3;
constexpr qint32 CredentialsTooLong = -4;
constexpr qint32 CredentialsBlankEnds = -5;
qint32 zks_db_getuserA(zks::SuiteLibs& libs, char* buffer, qint32 size);
qint32 zks_db_getpwdA(zks::SuiteLibs& libs, char* buffer, qint32 size);

// User rights: the account that runs the program; negative when it cannot be determined.
qint32 zks_sysright_getuserinfo(const zks::SuiteLibs& libs, qint32& userId, qint32& groupId);
