#pragma once

#include "platform/suitelog.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace zks {

/// Error numbers the program reports, in the numbering of the suite's data-access library.
namespace ErrorNumber {
constexpr qint32 Unspecified = -2147467259;   // 0x80004005
constexpr qint32 TableNotFound = -2147217865; // 0x80040E37
constexpr qint32 SyntaxError = -2147217900;   // 0x80040E14
constexpr qint32 NotFound = 3265;             // item not found in the collection
constexpr qint32 Overflow = 6;
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 TypeMismatch = 13;
constexpr qint32 FileNotFound = 53;
constexpr qint32 FileAccess = 75;
constexpr qint32 Cancelled = 32755;
} // namespace ErrorNumber

/// A failure that travels to the error trap of the routine that called the failing operation.
class ZksError : public std::exception
{
public:
    ZksError(qint32 number, QString description);

    qint32 number() const { return m_number; }
    const QString& description() const { return m_description; }
    /// The error number, a colon and a space, and the description ("75: The file ...").
    QString numberAndDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    qint32 m_number;
    QString m_description;
    QByteArray m_what;
};

/// Any failure as the error it reports: a ZksError as it is, anything else under the unspecified
/// number with its own text.
ZksError asZksError(const std::exception& e);

/// Runs one step of a sequence that goes on whatever happens (a shutdown): a step that fails outright
/// leaves an entry naming `what` and the failure under `source` in the log, and the sequence goes on.
template <typename Step> void attempt(const SuiteLog& log, const QString& source, const QString& what, Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        log.write(1, source, what + QStringLiteral(": ") + asZksError(e).numberAndDescription());
    } catch (...) {
        log.write(1, source, what + QStringLiteral(": an unknown failure"));
    }
}

} // namespace zks
