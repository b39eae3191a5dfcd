#include "platform/zkserror.h"

namespace zks {

ZksError::ZksError(qint32 number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(numberAndDescription().toUtf8())
{
}

QString ZksError::numberAndDescription() const
{
    // Apart, so that a number never reads as part of the text ("75: The file ...").
    return QString::number(m_number) + QStringLiteral(": ") + m_description;
}

ZksError asZksError(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const ZksError*>(&e))
        return *error;
    return ZksError(ErrorNumber::Unspecified, QString::fromUtf8(e.what()));
}

} // namespace zks
