/*
 * Runs the suite's start-up and turns its reply into a Result, with message boxes printed instead
 * of shown. A failure names what could not be opened and why.
 */
#include "batchstartup.h"

#include "catalogue/fieldcatalogue.h"
#include "platform/uiservices.h"
#include "recordingview.h"
#include "services/env.h"
#include "suite/startup.h"
#include "suite/suite.h"

namespace zks::batch {
namespace {

/// Message boxes of the start-up, echoed to standard error.
class EchoedMessages final : public MessageBoxService
{
public:
    void information(const QString& text) override { printMessage(text); }
};

} // namespace

QString environmentFailedText()
{
    return QStringLiteral("Env类环境初始化失败");
}

Result<void> startUp(Suite& suite, qint32 langId)
{
    EchoedMessages messages;
    StartUpPlan plan;
    plan.langId = langId;
    const StartUpReply reply = zks::startUp(suite, messages, plan);
    switch (reply.status) {
    case StartUpStatus::Ready:
        break;
    case StartUpStatus::EnvFailed:
        return fail(environmentFailedText(), suite.env().lastError());
    case StartUpStatus::AlreadyRunning:
    case StartUpStatus::UserRefused:
        return fail(QStringLiteral("the user check"), QStringLiteral("the user-rights service knows no user"));
    }
    // The start-up itself was Ready here, so the environment may be open although this function
    // fails; callers still owe a shutDown().
    if (reply.catalogueStatus < 0)
        return fail(QStringLiteral("the field catalogue of sample_info"),
                    reply.catalogueStatus == FieldCatalogue::MissingTable
                        ? QStringLiteral("the database has no table sample_info")
                        : QStringLiteral("it cannot be read (see the log)"));
    return {};
}

void shutDown(Suite& suite)
{
    // Makes the call harmless after a start-up whose environment failed, so callers need not tell
    // the failures apart.
    if (suite.env().isInitialised())
        zks::shutDown(suite, std::nullopt);
}

} // namespace zks::batch
