#include "platform/zkserror.h"

namespace zks {

ZksError::ZksError(qint32 number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(numberAndDescription().toUtf8())
{
}

QString ZksError::numberAndDescription() const
{
    return QString::number(m_number) + m_description;
}

} // namespace zks
