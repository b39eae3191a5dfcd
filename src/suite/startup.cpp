/*
 * Brings a suite session up step by step and takes it down again. startUp() opens the environment
 * first, because the later steps use its settings, log and connection, then the language service,
 * the window registry, the free-message service, the user check, the report login and the
 * catalogue. Only a failed environment, a window already running or a refused user end it early;
 * other failures are logged and start-up goes on. shutDown() closes the services one by one and
 * the environment last.
 */
#include "suite/startup.h"

#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/uiservices.h"
#include "platform/zkserror.h"
#include "services/apifunction.h"
#include "suite/suite.h"

namespace zks {
namespace {

QString loadSource()
{
    return QStringLiteral("zks_frmstat11004-Form_Load()");
}

QString unloadSource()
{
    return QStringLiteral("zks_frmstat11004-Form_Unload()");
}

void openLanguage(Env& env, MessageBoxService& messageBox, qint32 langId)
{
    SuiteLibs& libs = env.libs();
    char message[profile::BufferSize] = {};
    // A negative langId means that no language was asked for, and the call without an id is used.
    // On failure the service's own message is in the buffer; it is shown, and start-up continues.
    const qint32 opened = langId < 0 ? zks_lang_open_proa(libs, "zks_11004", message, profile::BufferSize)
                                     : zks_lang_open_langid(libs, "zks_11004", langId, message, profile::BufferSize);
    if (opened < 0) {
        env.WriteLog(1, QStringLiteral("zks_frmstat11004-Form_Load"), QStringLiteral("zks_lang_open Error!"));
        messageBox.information(TRIMCDATA(libs, libs.codePage().fromBuffer(message, profile::BufferSize)));
    }
}

/// Registers the window unless its process number has a window open already; that one is asked to come back.
StartUpStatus registerWindow(Env& env, const WindowRegistration& window, StartUpReply& reply)
{
    SuiteLibs& libs = env.libs();
    // Without the registry the window still starts, but unregistered and with no check for a
    // running one.
    if (zks_mwin_open(libs) < 0) {
        env.WriteLog(1, loadSource(), QStringLiteral("zks_mwin_open error"));
        return StartUpStatus::Ready;
    }
    // The search comes before the handler and the entry are set, so a second start changes
    // neither. A positive result is the window to restore.
    const qint32 running = zks_mwin_findproc(libs, window.processNo, window.module);
    if (running > 0) {
        zks_mwin_restore(libs, running);
        return StartUpStatus::AlreadyRunning;
    }
    zks_mwin_setrestorehandler(libs, window.restore);
    reply.registered = true;
    if (zks_mwin_addwin(libs, window.processNo, window.handle, window.module) < 0)
        env.WriteLog(1, loadSource(), QStringLiteral("zks_mwin_addwin error"));
    return StartUpStatus::Ready;
}

} // namespace

StartUpReply startUp(Suite& suite, MessageBoxService& messageBox, const StartUpPlan& plan)
{
    StartUpReply reply;
    Env& env = suite.env();
    if (env.Init() < 0) {
        // The language service is not open yet: the reason comes as Env gives it.
        reply.status = StartUpStatus::EnvFailed;
        // Nothing after the environment has been opened at this point, and neither callback of the
        // plan has run.
        reply.exitCode = 1;
        reply.envMessage = QStringLiteral("Env类环境初始化失败\n") + env.lastError();
        return reply;
    }
    if (plan.afterEnvironment)
        plan.afterEnvironment();

    openLanguage(env, messageBox, plan.langId);
    if (plan.afterLanguage)
        plan.afterLanguage();

    if (plan.window) {
        reply.status = registerWindow(env, *plan.window, reply);
        // Leaves before the user check, so the second start shows no user message and loads no
        // catalogue.
        if (reply.status == StartUpStatus::AlreadyRunning)
            return reply;
    }

    if (zks_gm_freem_open(suite.libs()) < 0)
        env.WriteLog(1, loadSource(), QStringLiteral("Zks_FreeM_open error"));

    // GetUserInfo has already shown the reason, so the reply carries only the status and the exit
    // code.
    if (GetUserInfo(suite.libs(), messageBox) < 0) {
        reply.status = StartUpStatus::UserRefused;
        reply.exitCode = 1;
        return reply;
    }

    // Placed after the user check, so a refused user's session never gets the report login.
    SetReportLogin(suite.libs(), suite.reportConnection());
    reply.catalogueStatus = suite.catalogue().GetSampleInfoTableFields();
    // A failed catalogue is reported through catalogueStatus and the log; the start-up status
    // stays as it was.
    if (reply.catalogueStatus < 0)
        env.WriteLog(1, loadSource(), QStringLiteral("zksamplef.GetSampleInfoTableFields error!"));
    return reply;
}

void shutDown(Suite& suite, std::optional<quintptr> windowHandle)
{
    Env& env = suite.env();
    SuiteLibs& libs = suite.libs();
    // The failure text serves twice: attempt() gets it, and it is logged when the service returns
    // a negative status.
    const auto closeService = [&env, &libs](qint32 (*close)(SuiteLibs&), const QString& failure) {
        attempt(libs.log(), unloadSource(), failure, [&] {
            if (close(libs) < 0)
                env.WriteLog(1, unloadSource(), failure);
        });
    };
    // Without a handle the registry is neither changed nor closed. With one, the entry and the
    // restore handler go first, while the registry is still open.
    if (windowHandle) {
        attempt(libs.log(), unloadSource(), QStringLiteral("removing the window's registry entry"), [&] {
            if (zks_mwin_delwin(libs, *windowHandle) < 0)
                env.WriteLog(1, unloadSource(), QStringLiteral("zks_mwin_delwin error"));
            zks_mwin_setrestorehandler(libs, nullptr);
        });
        closeService(zks_mwin_close, QStringLiteral("zks_mwin_close error"));
    }
    closeService(zks_lang_close, QStringLiteral("zks_lang_close error"));
    closeService(zks_gm_freem_close, QStringLiteral("Zks_FreeM_close error"));
    // Last, as the counterpart of Init(), which startUp() runs first; this closes the database
    // connection.
    attempt(libs.log(), unloadSource(), QStringLiteral("closing the environment"), [&env] { env.Terminate(); });
}

} // namespace zks
