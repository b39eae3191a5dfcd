#pragma once

#include <QtGlobal>

#include <functional>

// The suite's shared libraries, reached with the calls and results the suite defines for them.
// Text buffers carry code-page bytes with a terminating NUL; statuses are negative on failure.

// Language service: texts by key from <root>/language/<LangId>/<project>.txt.
qint32 zks_lang_open_proa(const char* project, char* message, qint32 size);
// The same for a given language id instead of the suite's LangId setting.
qint32 zks_lang_open_langid(const char* project, qint32 langId, char* message, qint32 size);
qint32 zks_lang_getlangid();
qint32 zks_lang_getmsgA(const char* request, char* text, qint32 size, char* text2, qint32 size2);
qint32 zks_lang_close();

// Window registry: one registration per (process number, module) across the processes of this machine.
qint32 zks_mwin_open();
qint32 zks_mwin_findproc(qint32 processNo, qint32 module);
qint32 zks_mwin_restore(qint32 window);
qint32 zks_mwin_addwin(qint32 processNo, quintptr windowHandle, qint32 module);
qint32 zks_mwin_delwin(quintptr windowHandle);
qint32 zks_mwin_close();
/// How this process brings a registered window of its own back to the screen when another start asks.
void zks_mwin_setrestorehandler(std::function<void(quintptr windowHandle)> handler);

// Free menu service: told to take up the menu-entry file after every write.
qint32 zks_gm_freem_open();
qint32 zks_gm_freem_set(qint32 value);
qint32 zks_gm_freem_close();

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
qint32 zks_db_getuserA(char* buffer, qint32 size);
qint32 zks_db_getpwdA(char* buffer, qint32 size);

// User rights: the account that runs the program; negative when it cannot be determined.
qint32 zks_sysright_getuserinfo(qint32& userId, qint32& groupId);
