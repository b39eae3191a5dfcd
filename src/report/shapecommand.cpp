/*
 * Builds the two-level SHAPE command of the statistics report as text, and takes such a text apart
 * into a ShapeCommand. Reading is one pass from left to right: parseShapeCommand asks the reader
 * for each part in the order of the grammar, and each step skips leading space, consumes what it
 * matched and moves the shared position on. A step that finds something else throws a ZksError, so
 * a ShapeCommand comes back only when the whole text fits. The SQL inside the braces is cut out
 * but not checked.
 */
#include "report/shapecommand.h"

#include "platform/sqlliteral.h"
#include "platform/zkserror.h"

namespace zks {
namespace {

/// A reader over the command text that reports where it stopped.
class ShapeReader
{
public:
    // Keeps only a reference, so the string must outlive the reader; the one behind
    // parseShapeCommand's parameter lasts for the whole call.
    explicit ShapeReader(const QString& text) : m_text(text) {}

    // Quotes at most 20 characters from where reading stopped and counts positions from 1, so a
    // failure at the very start is reported as position 1.
    [[noreturn]] void fail(const QString& expected) const
    {
        const QString found = m_pos < m_text.size() ? QStringLiteral("\"%1\"").arg(m_text.mid(m_pos, 20))
                                                    : QStringLiteral("the end of the text");
        throw ZksError(ErrorNumber::SyntaxError, QStringLiteral("The shape command cannot be parsed: expected %1 at "
                                                                "position %2, found %3.")
                                                     .arg(expected)
                                                     .arg(m_pos + 1)
                                                     .arg(found));
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }

    // Without a match the word stays unread and another can be tried at the same place; only the
    // space before it is consumed.
    bool tryKeyword(QLatin1String word)
    {
        skipSpace();
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // A word that runs on is a name and not the keyword: TO is not found in TOTAL.
        const qsizetype after = m_pos + word.size();
        if (after < m_text.size() && isNameChar(m_text.at(after)))
            return false;
        m_pos = after;
        return true;
    }

    void keyword(QLatin1String word)
    {
        if (!tryKeyword(word))
            fail(QString(word));
    }

    void symbol(QChar c)
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != c)
            fail(QStringLiteral("\"%1\"").arg(c));
        ++m_pos;
    }

    /// The text between "{" and its closing "}"; braces inside quoted literals and names do not count.
    QString statement()
    {
        symbol(QLatin1Char('{'));
        const qsizetype start = m_pos;
        // Null outside a literal, otherwise the character that will close it. An apostrophe
        // between double quotes therefore ends nothing.
        QChar quote;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (!quote.isNull()) {
                // In 'it''s' the second apostrophe is followed by a third, so both are passed and
                // the literal ends at the last one.
                if (c == quote) {
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == quote)
                        ++m_pos; // a doubled quote stays inside the literal
                    else
                        quote = QChar();
                }
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('}')) {
                const QString sql = m_text.mid(start, m_pos - start).trimmed();
                ++m_pos;
                if (sql.isEmpty())
                    fail(QStringLiteral("a statement inside \"{}\""));
                return sql;
            }
            ++m_pos;
        }
        // The loop has run to the end of the text; going back lets the message show which
        // statement was left open.
        m_pos = start;
        fail(QStringLiteral("the closing \"}\" of the statement"));
    }

    /// An alias after an optional AS: a plain name, or one in square brackets or quotes.
    QString alias()
    {
        tryKeyword(QLatin1String("AS"));
        skipSpace();
        const qsizetype start = m_pos;
        // Without this check a missing name would swallow the next keyword: "AS APPEND (" would
        // give an alias called APPEND. A name in brackets or quotes may still be one of these
        // words.
        for (const char* word : {"APPEND", "RELATE", "TO", "AS", "SHAPE"}) {
            if (tryKeyword(QLatin1String(word))) {
                m_pos = start; // a keyword where the name should be: the name is missing
                fail(QStringLiteral("a name"));
            }
        }
        return name(QStringLiteral("a name"));
    }

    /// A column name, plain or quoted with apostrophes.
    QString column() { return name(QStringLiteral("a column name")); }

private:
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

    // A quoted name runs to the first closing character and is trimmed, so it may hold spaces
    // inside. A plain name ends at the first character isNameChar refuses. Neither may be empty.
    QString name(const QString& what)
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail(what);
        const QChar first = m_text.at(m_pos);
        QChar close;
        if (first == QLatin1Char('\'') || first == QLatin1Char('"'))
            close = first;
        else if (first == QLatin1Char('['))
            close = QLatin1Char(']');
        if (!close.isNull()) {
            const qsizetype end = m_text.indexOf(close, m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("the closing %1 of %2").arg(close).arg(what));
            const QString quoted = m_text.mid(m_pos + 1, end - m_pos - 1).trimmed();
            if (quoted.isEmpty())
                fail(what);
            m_pos = end + 1;
            return quoted;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text.at(m_pos)))
            ++m_pos;
        if (m_pos == start)
            fail(what);
        return m_text.mid(start, m_pos - start);
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString buildStatisticsShapeText(const QString& hostName, BackslashInLiteral backslash, bool byCount, bool entryOrder)
{
    // The same escaped host goes into both statements, so groups and lines come from the same rows
    // of temp_11004.
    const QString host = sqlStringBody(hostName, backslash);
    // byCount wins when both flags are set. Each order ends in chr_group, so groups with equal
    // sums or equal entry numbers still come in a fixed sequence.
    const QString groupOrder = byCount
                                   ? QStringLiteral(" group by chr_group order by sum(num_storagenum) desc, chr_group")
                               : entryOrder ? QStringLiteral(" group by chr_group order by min(num_groupid), chr_group")
                                            : QStringLiteral(" group by chr_group order by chr_group");
    // entryOrder concerns the groups alone; their lines stay in num_sid order.
    const QString lineOrder =
        byCount ? QStringLiteral(" order by num_storagenum desc, num_sid") : QStringLiteral(" order by num_sid");
    return QStringLiteral("SHAPE {") + QStringLiteral("select chr_group from temp_11004 where chr_hostname = '") +
           host + QStringLiteral("'") + groupOrder + QStringLiteral("} as temp_11004") + QStringLiteral(" APPEND ") +
           QStringLiteral("({") + QStringLiteral("select * from temp_11004 where chr_hostname = '") + host +
           QStringLiteral("'") + lineOrder + QStringLiteral("}") +
           QStringLiteral(" as temp_tjxxChild RELATE 'chr_group' TO 'chr_group' ) ") +
           QStringLiteral(" as temp_tjxxChild");
}

ShapeCommand parseShapeCommand(const QString& text)
{
    ShapeReader reader(text);
    ShapeCommand command;
    // Each call starts where the one before stopped, so this sequence is the grammar itself and
    // cannot be reordered.
    reader.keyword(QLatin1String("SHAPE"));
    command.parentSql = reader.statement();
    command.parentName = reader.alias();
    reader.keyword(QLatin1String("APPEND"));
    reader.symbol(QLatin1Char('('));
    command.childSql = reader.statement();
    command.childName = reader.alias();
    reader.keyword(QLatin1String("RELATE"));
    command.parentColumn = reader.column();
    reader.keyword(QLatin1String("TO"));
    command.childColumn = reader.column();
    reader.symbol(QLatin1Char(')'));
    command.chapterName = reader.alias();
    // Text after the chapter's name, such as a further APPEND, is refused instead of being dropped
    // unnoticed.
    if (!reader.atEnd())
        reader.fail(QStringLiteral("the end of the text"));
    return command;
}

} // namespace zks
