#include "catalogue/fieldcatalogue.h"

#include "services/apifunction.h"

namespace zks {

FieldCatalogue& FieldCatalogue::instance()
{
    static FieldCatalogue catalogue;
    return catalogue;
}

qint32 FieldCatalogue::GetSampleInfoTableFields()
{
    // Filled in with the loader.
    return -1;
}

void FieldCatalogue::GetTableFieldsInfoFromUserDefine() {}

qint32 FieldCatalogue::FindFieldByShowName(const QString& text) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (GetSQLStrJR(m_fields.at(i).ShowName) == text)
            return static_cast<qint32>(i + 1);
    return 0;
}

void FieldCatalogue::setFields(QList<TableFieldInfo> fields)
{
    m_fields = std::move(fields);
    m_tableName = QStringLiteral("sample_info");
    m_loaded = true;
}

void FieldCatalogue::reset()
{
    m_fields.clear();
    m_loaded = false;
}

QString typeLabelFor(qint32 typeCode)
{
    Q_UNUSED(typeCode);
    return {};
}

QString typeWordFor(qint32 typeCode)
{
    Q_UNUSED(typeCode);
    return {};
}

} // namespace zks
