#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace zks {

/// Turns SIGTERM (a session that ends, `kill`, a service manager) into the window's own close, so
/// that the program shuts down as when the user closes it: settings stored, registry left, services
/// closed. The signal handler only writes to a pipe; the close runs in the event loop.
class CloseRequest final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseRequest)

public:
    explicit CloseRequest(std::function<void()> close, QObject* parent = nullptr);
    ~CloseRequest() override;

private:
    std::function<void()> m_close;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace zks
