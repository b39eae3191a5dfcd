#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace zks {

class MessageBoxService;
class Suite;

/// How the start-up ended.
enum class StartUpStatus {
    Ready,          ///< everything is open; the catalogue may still have failed (catalogueStatus)
    EnvFailed,      ///< the environment cannot be initialised: the program ends with status 1
    AlreadyRunning, ///< the window of this process number is open elsewhere and was asked to come back
    UserRefused,    ///< the user-rights service knows no user: the program ends with status 1
};

/// The window's entry in the suite's window registry.
struct WindowRegistration
{
    qint32 processNo = 0;
    qint32 module = 0;
    quintptr handle = 0;
    /// Brings the window back when another start for its process number asks for it.
    std::function<void(quintptr handle)> restore;
};

/// What the caller brings to the start-up.
struct StartUpPlan
{
    /// The language id to open; negative: the suite's LangId setting.
    qint32 langId = -1;
    /// Run once the environment is open, before the language service (the window reads its settings there).
    std::function<void()> afterEnvironment;
    /// Run once the language service is open (the window relabels itself there).
    std::function<void()> afterLanguage;
    /// The window to register; none for a program without a window, which then leaves the registry alone.
    std::optional<WindowRegistration> window;
};

/// What the start-up leaves.
struct StartUpReply
{
    StartUpStatus status = StartUpStatus::Ready;
    /// The program's exit status when status is not Ready.
    int exitCode = 0;
    /// The message for a failed environment (EnvFailed), with Env's reason; the caller shows it.
    QString envMessage;
    /// True once the restore handler of the registration is installed (shutDown removes it).
    bool registered = false;
    /// What reading the field catalogue gave (0, or negative as GetSampleInfoTableFields says).
    qint32 catalogueStatus = 0;
};

/// The program's start-up: the environment on the suite root, the language service, the window registry (with
/// a window), the free-menu service, the user check, the report login and the field catalogue. The messages of
/// the language service and the user check go to messageBox as they arise; failures are logged.
StartUpReply startUp(Suite& suite, MessageBoxService& messageBox, const StartUpPlan& plan);

/// The program's shutdown: the window's registry entry and the registry (when it has a window), the language
/// and free-menu services, then the environment. A step that fails is logged, and the rest go on.
void shutDown(Suite& suite, std::optional<quintptr> windowHandle);

} // namespace zks
