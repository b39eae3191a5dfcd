/*
 * Finds sections and controls by name or by kind, in list order. A missing name throws, while a
 * missing kind gives nullptr, which callers must check. Results point into the lists, so adding or
 * removing items can invalidate them.
 */
#include "report/reportdefinition.h"

#include "platform/zkserror.h"

namespace zks {
namespace {

// The return type follows the constness of the list, so one template serves both overloads. With
// duplicate names the first match wins.
template <typename List> auto& findByName(List& list, const QString& name, const QString& what, const QString& owner)
{
    for (auto& item : list)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return item;
    throw ZksError(ErrorNumber::NotFound, QStringLiteral("%1 has no %2 %3.").arg(owner, what, name));
}

} // namespace

ReportControl& ReportSection::control(const QString& controlName)
{
    return findByName(controls, controlName, QStringLiteral("control"), name);
}

const ReportControl& ReportSection::control(const QString& controlName) const
{
    return findByName(controls, controlName, QStringLiteral("control"), name);
}

ReportSection& ReportDefinition::section(const QString& sectionName)
{
    return findByName(sections, sectionName, QStringLiteral("section"), name);
}

const ReportSection& ReportDefinition::section(const QString& sectionName) const
{
    return findByName(sections, sectionName, QStringLiteral("section"), name);
}

const ReportSection* ReportDefinition::sectionOfKind(SectionKind kind) const
{
    for (const ReportSection& s : sections)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

} // namespace zks
