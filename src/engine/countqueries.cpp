#include "engine/countqueries.h"

#include "platform/sqlliteral.h"
#include "services/env.h"

namespace zks {
namespace {

// Each statement keeps its own set of blank forms and its own spacing; the other programs of the
// suite count with the same texts, so the differences stay as they are.
const QString Head = QStringLiteral("select count(*) as num_num from sample_info where ");
const QString HeadP = QStringLiteral("select count(*) as num_num from sample_info where (");
const QString GroupHead =
    QStringLiteral("select count(*) as num_num from sample_info where (num_state = 2 or num_state = 11) and ");
const QString Tail = QStringLiteral(" and (num_state = 2 or num_state = 11) and num_deleted <> 1");
const QString CrLf = QStringLiteral("\r\n");

bool isBlankEntry(const ValueInfo& value)
{
    return value.Text == blankValueText();
}

} // namespace

QString sqlLiteralText(const QString& text)
{
    return sqlStringBody(text, Env::instance().Conn().backslashInLiteral());
}

bool countsById(const TableFieldInfo& field)
{
    return field.TypeWord == QLatin1String("long");
}

CellQueryCase cellQueryCase(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                            const ValueInfo& value)
{
    const bool secondById = countsById(second);
    if (countsById(first)) {
        if (secondById)
            return CellQueryCase::A;
        return isBlankEntry(value) ? CellQueryCase::C : CellQueryCase::B;
    }
    if (secondById)
        return isBlankEntry(group) ? CellQueryCase::E : CellQueryCase::D;
    if (isBlankEntry(group))
        return isBlankEntry(value) ? CellQueryCase::I : CellQueryCase::H;
    return isBlankEntry(value) ? CellQueryCase::G : CellQueryCase::F;
}

std::optional<QString> groupCountSql(const TableFieldInfo& first, const ValueInfo& group)
{
    const QString& f1 = first.FieldName;
    if (first.TypeWord == QLatin1String("long"))
        return GroupHead + QStringLiteral("num_deleted <> 1 and ") + f1 + QStringLiteral(" = ") +
               QString::number(group.Id);
    if (first.TypeWord != QLatin1String("string"))
        return std::nullopt;
    const QString t1 = sqlLiteralText(group.Text);
    if (isBlankEntry(group))
        return GroupHead + QStringLiteral("num_deleted <> 1 and (") + f1 + QStringLiteral("= '") + t1 +
               QStringLiteral("'") + QStringLiteral(" or ") + f1 + QStringLiteral("= ' ')");
    return GroupHead + QStringLiteral("num_deleted <> 1 and ") + f1 + QStringLiteral("= '") + t1 + QStringLiteral("'");
}

QString cellCountSql(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                     const ValueInfo& value)
{
    const QString& f1 = first.FieldName;
    const QString& f2 = second.FieldName;
    const QString n1 = QString::number(group.Id);
    const QString n2 = QString::number(value.Id);
    const QString t1 = sqlLiteralText(group.Text);
    const QString t2 = sqlLiteralText(value.Text);

    switch (cellQueryCase(first, second, group, value)) {
    case CellQueryCase::A:
        return Head + f2 + QStringLiteral(" = ") + n2 + QStringLiteral(" and ") + f1 + QStringLiteral("= ") + n1 + Tail;
    case CellQueryCase::B:
        return Head + f2 + QStringLiteral(" = '") + t2 + QStringLiteral("'") + QStringLiteral(" and ") + f1 +
               QStringLiteral("= ") + n1 + Tail;
    case CellQueryCase::C:
        return HeadP + f2 + QStringLiteral(" = '") + t2 + QStringLiteral("' or ") + f2 + QStringLiteral(" = ' '") +
               QStringLiteral(" or ") + f2 + QStringLiteral(" = '  '") + QStringLiteral(" or ") + f2 +
               QStringLiteral(" = '") + CrLf + QStringLiteral(" '") + QStringLiteral(" ) ") + QStringLiteral(" and ") +
               f1 + QStringLiteral("= ") + n1 + Tail;
    case CellQueryCase::D:
        return Head + f2 + QStringLiteral(" = ") + n2 + QStringLiteral(" and ") + f1 + QStringLiteral("= '") + t1 +
               QStringLiteral("'") + Tail;
    case CellQueryCase::E:
        return Head + f2 + QStringLiteral(" = ") + n2 + QStringLiteral(" and (") + f1 + QStringLiteral("= '") + t1 +
               QStringLiteral("'") + QStringLiteral(" or ") + f1 + QStringLiteral(" = ' '") + QStringLiteral(" or ") +
               f1 + QStringLiteral(" = '   '") + QStringLiteral(" or ") + f1 + QStringLiteral(" = '") + CrLf +
               QStringLiteral(" '") + QStringLiteral(")") + Tail;
    case CellQueryCase::F:
        return Head + f2 + QStringLiteral(" = '") + t2 + QStringLiteral("'") + QStringLiteral(" and ") + f1 +
               QStringLiteral("= '") + t1 + QStringLiteral("'") + Tail;
    case CellQueryCase::G:
        return HeadP + f2 + QStringLiteral(" = '") + t2 + QStringLiteral("' or ") + f2 + QStringLiteral(" = ' '") +
               QStringLiteral(" or ") + f2 + QStringLiteral(" = '  '") + QStringLiteral(" or ") + f2 +
               QStringLiteral(" = '") + CrLf + QStringLiteral("'") + QStringLiteral(" )and ") + f1 +
               QStringLiteral("= '") + t1 + QStringLiteral("'") + Tail;
    case CellQueryCase::H:
        return Head + f2 + QStringLiteral(" = '") + t2 + QStringLiteral("' ") + QStringLiteral(" and (") + f1 +
               QStringLiteral("= '") + t1 + QStringLiteral("' or ") + f1 + QStringLiteral("= ' '") +
               QStringLiteral(" or ") + f1 + QStringLiteral("= '    '") + QStringLiteral(" or ") + f1 +
               QStringLiteral("= '") + CrLf + QStringLiteral("'") + QStringLiteral(")") + Tail;
    case CellQueryCase::I:
        return HeadP + f2 + QStringLiteral(" = '") + t2 + QStringLiteral("' or ") + f2 + QStringLiteral(" = ' '") +
               QStringLiteral(" or ") + f2 + QStringLiteral(" = '  '") + QStringLiteral(" or ") + f2 +
               QStringLiteral(" = '") + CrLf + QStringLiteral("'") + QStringLiteral(" )and (") + f1 +
               QStringLiteral("= '") + t1 + QStringLiteral("' or ") + f1 + QStringLiteral("= ' '") +
               QStringLiteral(" or ") + f1 + QStringLiteral("= '    '") + QStringLiteral(" or ") + f1 +
               QStringLiteral("= '") + CrLf + QStringLiteral("'") + QStringLiteral(")") + Tail;
    }
    return {};
}

} // namespace zks
