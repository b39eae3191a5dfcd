/*
 * Keeps the web view's users and their password hashes in one INI file, and checks passwords
 * against it. Lookups go through current(), which holds the parsed file under a mutex and reads it
 * again once its stat data differ. Changes go through store(), which locks the file across
 * processes, reads it afresh, writes and drops the cached state. The file has two forms: the
 * current one is UTF-8 with escaped names, the older one has names as typed, and the first change
 * to an older file rewrites it whole in the current form.
 */
#include "web/webusers.h"

#include "platform/ownedfile.h"
#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "platform/suitelibs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <sodium.h>
#include <sys/stat.h>

namespace zks::web {

namespace {

const QString Section = QStringLiteral("USERS");
// The entry Encoding=UTF-8 in [FILE] is what tells the current form from the older one; readState
// looks for it before it takes any key as escaped.
const QString FileSection = QStringLiteral("FILE");
const QString EncodingKey = QStringLiteral("Encoding");
const QString Utf8 = QStringLiteral("UTF-8");
// A hash string of crypto_pwhash_str is at most crypto_pwhash_STRBYTES - 1 bytes of ASCII.
constexpr int HashBuffer = crypto_pwhash_STRBYTES;

bool sodiumReady()
{
    // sodium_init gives 0 at first and 1 when it has run already, so only a negative result is a
    // failure. The static keeps the outcome, and its initialisation is run once even with several
    // threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Needs sodiumReady() first. The library draws a new salt for each call, so the same password
// hashed twice gives two different strings; an empty result means that hashing failed.
QByteArray hashOf(const QString& password)
{
    QByteArray utf8 = password.toUtf8();
    QByteArray out(crypto_pwhash_STRBYTES, '\0');
    const int rc = crypto_pwhash_str(out.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    if (rc != 0)
        return {};
    // The library fills the rest of the buffer with zeros; the string ends at the first of them.
    out.truncate(static_cast<qsizetype>(qstrlen(out.constData())));
    return out;
}

// A hash of a password nobody has, verified against for an unknown name so that its answer takes as long.
const QByteArray& decoyHash()
{
    static const QByteArray decoy = hashOf(QStringLiteral("no such user, no such password"));
    return decoy;
}

// A check of a stored hash must not take more memory or time than one of ours: the file is not trusted to
// name its own cost.
bool withinOurCost(const QByteArray& hash)
{
    // The memory figure is in KiB: m=65536 times 1024 is 67108864 bytes, just the interactive
    // limit, and passes. At most ten digits are taken, so the product cannot overflow 64 bits. A
    // hash of another form does not match and is turned down.
    static const QRegularExpression form(QStringLiteral("^\\$argon2id?\\$v=\\d+\\$m=(\\d{1,10}),t=(\\d{1,10}),p=1\\$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(hash));
    return m.hasMatch() && m.captured(1).toLongLong() * 1024 <= qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE) &&
           m.captured(2).toLongLong() <= qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE) * 2;
}

// A 16-byte digest of the hash string, empty for no hash. Since each new hash has its own salt,
// the stamp changes with every new password, even when the same one is set again.
QByteArray stampOf(const QString& hash)
{
    if (hash.isEmpty())
        return {};
    const QByteArray bytes = hash.toLatin1();
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest);
}

// A character that the settings layer's matching without regard to case leaves as it is.
bool foldsToItself(char32_t c)
{
    return QChar::toCaseFolded(c) == c && QString::fromUcs4(&c, 1).toCaseFolded() == QString::fromUcs4(&c, 1);
}

// The key of a name in the UTF-8 file: the name, with "%" and every character that folds to another written as
// %XX of its UTF-8 bytes. Keys of two different names never match, even without regard to case.
QString keyOf(const QString& name)
{
    // "Bob" becomes "%42ob" while "bob" stays "bob", so the two remain different keys. "%" itself
    // becomes "%25", or a user named "%42ob" would share the key of "Bob".
    QString key;
    for (const char32_t c : name.toUcs4()) {
        const QString text = QString::fromUcs4(&c, 1);
        if (c != U'%' && foldsToItself(c)) {
            key += text;
            continue;
        }
        // The step through uchar keeps a byte such as C3 at two digits; as a signed char it would
        // widen to FFFFFFC3.
        for (const char byte : text.toUtf8())
            key += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return key;
}

// Takes off one pair of equal quotes, single or double. A lone quote character stays, as it cannot
// be both ends of a pair.
QString unquoted(QString value)
{
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The users of a file of an older version, in their order: [USERS] of the first section of that name, each
// name as first written (later keys that match it without regard to case were never read), removed ones left
// out.
QList<std::pair<QString, QString>> olderEntries(const CodePage& codePage, const RegularFile& file)
{
    QList<QByteArray> raw = file.bytes.split('\n');
    for (QByteArray& line : raw)
        if (line.endsWith('\r'))
            line.chop(1);
    QStringList lines;
    if (file.byteOrderMark)
        for (const QByteArray& line : std::as_const(raw))
            lines << QString::fromUtf8(line);
    else
        lines = codePage.decodeEach(raw);
    QList<std::pair<QString, QString>> entries;
    QHash<QString, bool> seen;
    bool inUsers = false;
    bool usersSeen = false;
    for (const QString& line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            // Only the first [USERS] section counts; a second one finds usersSeen set and its
            // lines are passed over.
            inUsers = !usersSeen && name.compare(Section, Qt::CaseInsensitive) == 0;
            usersSeen = usersSeen || inUsers;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // An eq of -1 is a line without "=", and 0 one without a name.
        if (!inUsers || trimmed.startsWith(QLatin1Char(';')) || eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString hash = unquoted(line.mid(eq + 1).trimmed()).trimmed();
        if (name.isEmpty() || seen.contains(name.toCaseFolded()))
            continue;
        // The name is noted before its hash is looked at, so an emptied entry still hides later
        // ones: "bob=" followed by "Bob=" with a hash yields no user.
        seen.insert(name.toCaseFolded(), true);
        if (!hash.isEmpty() && WebUsers::nameProblem(name).isEmpty())
            entries << std::pair{name, hash};
    }
    return entries;
}

// What tells one state of the file from another. Mode and change time are part of it, so a chmod
// alone, which leaves size and modification time as they were, also leads to a new reading.
struct FileKey
{
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    qint64 modified = 0;
    qint64 changed = 0;

    bool operator==(const FileKey&) const = default;
};

FileKey keyOfFile(const QString& file)
{
    struct stat st
    {
    };
    // A file that stat cannot reach gives a key with present unset, which current() does not
    // accept as a cached state.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return FileKey{true,
                   st.st_dev,
                   st.st_ino,
                   st.st_size,
                   st.st_mode,
                   qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

} // namespace

/// One state of the users file as read.
struct WebUsers::State
{
    // Missing also stands for a file that is there but could not be read; problem then holds the
    // reason.
    enum class Form { Missing, Current, Older };

    FileKey key;
    Form form = Form::Missing;
    QString problem; ///< why the file cannot be used; empty when it can
    std::optional<profile::Snapshot> snapshot;
    // The bytes as read, kept because olderEntries needs the lines themselves and not the parsed
    // snapshot.
    RegularFile read;
};

namespace {

std::shared_ptr<WebUsers::State> readState(const SuiteLibs& libs, const SuiteLibs& utf8, const QString& file)
{
    auto state = std::make_shared<WebUsers::State>();
    state->key = keyOfFile(file);
    state->read = RegularFile::read(file);
    const RegularFile& read = state->read;
    if (read.status == RegularFile::Status::Missing) {
        state->problem = QStringLiteral("missing: add a user with zks_serve --add-user NAME");
        return state;
    }
    if (!read.isRead()) {
        state->problem = read.reason;
        return state;
    }
    // The reading goes on after this problem, so the form is still known; usable, storedHash and
    // store turn the file down by the problem.
    if ((read.mode & (S_IRWXG | S_IRWXO)) != 0)
        state->problem = QStringLiteral("is open to group or others (mode must be 0600)");
    // The file is first parsed as UTF-8 just to find the marker. An older file without a byte
    // order mark is then parsed again in the suite's code page, or its names outside ASCII would
    // be misread.
    const profile::Snapshot asUtf8 = profile::Snapshot::fromBytes(utf8, read.bytes);
    if (asUtf8.readString(FileSection, EncodingKey, QString()).compare(Utf8, Qt::CaseInsensitive) == 0) {
        state->form = WebUsers::State::Form::Current;
        state->snapshot = asUtf8;
    } else {
        state->form = WebUsers::State::Form::Older;
        state->snapshot = read.byteOrderMark ? asUtf8 : profile::Snapshot::fromBytes(libs, read.bytes);
    }
    return state;
}

} // namespace

WebUsers::WebUsers(SuiteLibs& libs)
    : m_libs(libs), m_file(libs.localPath(QStringLiteral("\\etc\\zks_web_users.ini"))),
      m_utf8(std::make_unique<SuiteLibs>(libs.root()))
{
    // A second SuiteLibs on the same root, so that the profile functions can work in UTF-8 for
    // this one file while the suite's own code page stays untouched.
    m_utf8->codePage().setName(Utf8);
    if (libs.log().accepts(1))
        m_utf8->log().configure(QFileInfo(libs.log().currentFile()).absolutePath(), libs.log().maxLevel());
}

WebUsers::~WebUsers() = default;

QString WebUsers::nameProblem(const QString& name)
{
    // The length is counted in code points, so a character made of a surrogate pair counts once.
    if (name.isEmpty() || name.toUcs4().size() > 64)
        return QStringLiteral("a user name has 1 to 64 characters");
    if (name.trimmed() != name)
        return QStringLiteral("a user name has no blanks at its ends");
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A proper pair is stepped over as one character; a surrogate on its own falls through to
        // the test below and is refused.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || c.category() == QChar::Other_Control || QStringLiteral("=[];#").contains(c))
            return QStringLiteral("a user name has no control characters and none of = [ ] ; #");
    }
    return {};
}

QString WebUsers::passwordProblem(const QString& password)
{
    if (password.size() < 8)
        return QStringLiteral("a password has at least 8 characters");
    return {};
}

// Both the memory hashOf spends on a new hash and the most withinOurCost lets a stored one ask
// for, hence the bound for one password check.
qint64 WebUsers::checkMemoryBytes()
{
    return qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

std::shared_ptr<const WebUsers::State> WebUsers::current() const
{
    // The lock is held while the file is read, so threads that find the state stale wait for one
    // reading. The pointer handed out stays valid after m_state is replaced.
    QMutexLocker lock(&m_mutex);
    // The key is taken before the file is read: a change in between is read again at the next call.
    if (m_state && m_state->key.present && m_state->key == keyOfFile(m_file))
        return m_state;
    m_state = readState(m_libs, *m_utf8, m_file);
    return m_state;
}

Result<void> WebUsers::usable() const
{
    const std::shared_ptr<const State> state = current();
    if (!state->problem.isEmpty())
        return fail(m_file, state->problem);
    return {};
}

QString WebUsers::storedHash(const QString& name) const
{
    if (!nameProblem(name).isEmpty())
        return {};
    const std::shared_ptr<const State> state = current();
    if (!state->problem.isEmpty() || !state->snapshot)
        return {};
    // The older form holds names unescaped, so there the name itself is the key.
    const QString key = state->form == State::Form::Current ? keyOf(name) : name;
    return state->snapshot->readString(Section, key, QString(), HashBuffer);
}

bool WebUsers::exists(const QString& name) const
{
    const std::shared_ptr<const State> state = current();
    // A lookup by key ignores case, which the escapes make up for only in the current form. In an
    // older file the names are therefore listed and compared exactly, as store() does.
    if (state->form != State::Form::Older)
        return !storedHash(name).isEmpty();
    const QList<std::pair<QString, QString>> older = olderEntries(m_libs.codePage(), state->read);
    return std::any_of(older.cbegin(), older.cend(), [&](const auto& entry) { return entry.first == name; });
}

QByteArray WebUsers::stamp(const QString& name) const
{
    return stampOf(storedHash(name));
}

bool WebUsers::verify(const QString& name, const QString& password, QByteArray* stamp) const
{
    if (!sodiumReady())
        return false;
    const QString stored = storedHash(name);
    // A missing hash, or one that would cost too much, is replaced by the decoy, so the check
    // below runs in every case.
    const bool usableHash = !stored.isEmpty() && withinOurCost(stored.toLatin1());
    const QByteArray hash = usableHash ? stored.toLatin1() : decoyHash();
    QByteArray utf8 = password.toUtf8();
    const bool match =
        crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    // The stamp is made from the very string that was checked, not from a second lookup, which
    // could meet a file changed meanwhile. It is left alone when the check fails.
    if (match && usableHash && stamp)
        *stamp = stampOf(stored);
    // Even a password that matches the decoy is refused, since usableHash is false then.
    return match && usableHash;
}

Result<void> WebUsers::add(const QString& name, const QString& password, Existing existing)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        return fail(name, problem);
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return fail(name, problem);
    if (!sodiumReady())
        return fail(m_file, QStringLiteral("the password library cannot be started"));
    // The slow hashing is done before store() takes the file lock, so other writers do not wait
    // for it.
    const QByteArray hash = hashOf(password);
    if (hash.isEmpty())
        return fail(name, QStringLiteral("the password could not be hashed (out of memory?)"));
    return store(name, QString::fromLatin1(hash), false, existing == Existing::Replace);
}

Result<void> WebUsers::remove(const QString& name)
{
    // Without this, a missing file would be reported as "no such user" instead of by its own
    // problem.
    if (const Result<void> ok = usable(); !ok)
        return ok;
    // An empty hash stands for removal; mustExist makes an unknown name an error.
    return store(name, QString(), true, true);
}

Result<void> WebUsers::store(const QString& name, const QString& hash, bool mustExist, bool mayExist)
{
    // One writer at a time across processes; the state is read under the lock, not taken from the cache.
    const profile::FileLock lock(m_file);
    if (!lock.isLocked())
        return fail(m_file, lock.error());
    const std::shared_ptr<const State> state = readState(m_libs, *m_utf8, m_file);
    // Missing is let through although it carries a problem: the first user added creates the file.
    if (state->form != State::Form::Missing && !state->problem.isEmpty())
        return fail(m_file, state->problem);
    // An unread file has the form Missing too, so a refused one must stop here, or it would be
    // replaced as if it were not there.
    if (state->read.status == RegularFile::Status::Refused)
        return fail(m_file, state->read.reason);
    QList<std::pair<QString, QString>> older;
    if (state->form != State::Form::Current)
        older = olderEntries(m_libs.codePage(), state->read);
    const bool isUser =
        state->form == State::Form::Current
            ? !state->snapshot->readString(Section, keyOf(name), QString(), HashBuffer).isEmpty()
            : std::any_of(older.cbegin(), older.cend(), [&](const auto& entry) { return entry.first == name; });
    if (isUser && !mayExist)
        return fail(name, QStringLiteral("is a user already (--replace-password gives a new password)"));
    if (!isUser && mustExist)
        return fail(name, QStringLiteral("no such user"));

    bool written = false;
    if (state->form == State::Form::Current) {
        written = profile::writeString(*m_utf8, Section, keyOf(name), hash, m_file);
    } else {
        // A new file, or one of an older version: written whole in the UTF-8 form, its users as they were, then
        // this change with names compared exactly.
        QList<std::pair<QString, QString>> entries;
        // Only the exact name is left out. Adding "bob" to an older file that has "Bob" keeps
        // both, under the keys "bob" and "%42ob". For a removal the hash is empty and nothing is
        // appended.
        for (const auto& [old, oldHash] : std::as_const(older))
            if (old != name)
                entries << std::pair{keyOf(old), oldHash};
        if (!hash.isEmpty())
            entries << std::pair{keyOf(name), hash};
        const QByteArray head =
            utf8ByteOrderMark() +
            "; The users of zks_serve's web view (zks_serve --add-user NAME, --remove-user NAME): a name, then a\r\n"
            "; hash of the password. In a name, % and each character that case folding changes (capitals) are\r\n"
            "; written as %XX of their UTF-8 bytes: names are exact, and keys here match without regard to case.\r\n";
        // Both sections are built in memory, and the file is replaced only once the whole content
        // is ready. The marker must go in with the escaped names, or the next reading would take
        // "%42ob" for a name.
        std::optional<QByteArray> content = profile::rewrite(*m_utf8, head, FileSection, {{EncodingKey, Utf8}});
        if (content)
            content = profile::rewrite(*m_utf8, *content, Section, entries);
        if (!content)
            return fail(m_file, QStringLiteral("cannot be written"));
        // Mode 0600 is what readState demands; with any right for group or others the new file
        // would be refused at the next reading.
        if (const Result<void> replaced = replaceOwnedFile(m_file, *content, 0600u); !replaced)
            return replaced;
        written = true;
    }
    {
        // Dropped before the result is looked at, so the next lookup reads the file again even
        // when writeString reports a failure.
        QMutexLocker cache(&m_mutex);
        m_state.reset();
    }
    if (!written)
        return fail(m_file, QStringLiteral("cannot be written"));
    return {};
}

} // namespace zks::web
