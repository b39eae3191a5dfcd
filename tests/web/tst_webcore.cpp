// The pieces under the web view's pages: escaping, sessions, the sign-in brake and the users file.
#include "platform/suitelibs.h"
#include "web/htmltext.h"
#include "web/webclient.h"
#include "web/websessions.h"
#include "web/webtexts.h"
#include "web/webusers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zks;
using namespace zks::web;
using namespace std::chrono;
using namespace Qt::Literals::StringLiterals;

// Checks the web helpers with Qt Test: HTML escaping, idle sessions, sign-in waits, client
// addresses behind proxies, the users file and language choice. A slot ending in _data fills a
// table, and Qt Test then runs the slot of the same name without that suffix once per row. Session
// and throttle cases hand over a lambda that reads a local time point, so time passes when the
// test adds to it and no case sleeps. Cases that store users work under a temporary directory of
// their own and read the file back as raw bytes.
class TstWebCore : public QObject
{
    Q_OBJECT

private slots:
    void escapesEveryMarkupCharacter_data();
    void escapesEveryMarkupCharacter();
    void sessionsEndWhenIdle();
    void throttleDoublesTheWaitAfterTheThirdFailure();
    void clientAddressComesFromTrustedProxiesOnly_data();
    void clientAddressComesFromTrustedProxiesOnly();
    void usersFileHoldsHashesAndRefusesOpenModes();
    void namesAreExact_data();
    void namesAreExact();
    void anOlderFileInTheCodePageIsReadAndConverted();
    void refusesUnsafeUserNames_data();
    void refusesUnsafeUserNames();
    void languageFollowsTheBrowsersFirstChoice_data();
    void languageFollowsTheBrowsersFirstChoice();
};

void TstWebCore::escapesEveryMarkupCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("script") << u"<script>alert(1)</script>"_s << u"&lt;script&gt;alert(1)&lt;/script&gt;"_s;
    QTest::newRow("quotes") << u"a\"b'c"_s << u"a&quot;b&#39;c"_s;
    // Text that already looks escaped is escaped again: "&amp;" comes out as "&amp;amp;", so the
    // reader sees exactly what was stored.
    QTest::newRow("ampersand") << u"R&D &amp;"_s << u"R&amp;D &amp;amp;"_s;
    // U+0001 and U+001F each become U+FFFD, while the tab stays as it is.
    QTest::newRow("control characters") << u"a\u0001b\u001Fc\td"_s << u"a\uFFFDb\uFFFDc\td"_s;
    QTest::newRow("not characters") << u"x\uFFFEy\uFFFF"_s << u"x\uFFFDy\uFFFD"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << u"\uFFFD"_s;
    QTest::newRow("chinese and hangul kept") << u"血清 한국"_s << u"血清 한국"_s;
}

void TstWebCore::escapesEveryMarkupCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(htmlText(text), html);
}

void TstWebCore::sessionsEndWhenIdle()
{
    // The lambda captures this by reference, so it has to outlive the sessions object, and adding
    // to it moves the clock that object sees.
    steady_clock::time_point now{};
    WebSessions sessions(seconds(60), [&] { return now; });
    const QString a = sessions.open(u"alice"_s);
    const QString b = sessions.open(u"bob"_s);
    QCOMPARE(a.size(), 64);
    QVERIFY(a != b);
    QCOMPARE(sessions.user(a), std::optional<QString>(u"alice"_s));
    // The lookup of a at 50 s restarts its 60 s. At 100 s it has been idle for 50 s and still
    // answers, while b, not looked up since it was opened at 0 s, is past the limit.
    now += seconds(50);
    QVERIFY(sessions.user(a)); // a request keeps it alive
    now += seconds(50);
    QVERIFY(sessions.user(a));
    QVERIFY(!sessions.user(b)); // idle for 100 s
    sessions.close(a);
    QVERIFY(!sessions.user(a));
    // A request without a session token arrives as an empty string and must not match a session.
    QVERIFY(!sessions.user(QString()));
}

void TstWebCore::throttleDoublesTheWaitAfterTheThirdFailure()
{
    steady_clock::time_point now{};
    LoginLimits limits;
    // Lowered so that four names are enough to push an entry out. The other limits keep their
    // defaults, and the 1 s, 300 s and one hour expected below rest on those.
    limits.trackedPairs = 3;
    LoginThrottle throttle([&] { return now; }, limits);
    const QString alice = u"alice"_s;
    const QString here = u"127.0.0.1"_s;
    throttle.failed(alice, here);
    throttle.failed(alice, here);
    QCOMPARE(throttle.wait(alice, here), seconds(0));
    throttle.failed(alice, here);
    QCOMPARE(throttle.wait(alice, here), seconds(1));
    now += seconds(1);
    // The fourth failure doubles the wait: failure n, from the third on, costs 2^(n-3) seconds, so
    // 1 s and then 2 s.
    throttle.failed(alice, here);
    QCOMPARE(throttle.wait(alice, here), seconds(2));
    // Neither another address nor another name (nor the name in capitals) is held back.
    QCOMPARE(throttle.wait(alice, u"127.0.0.2"_s), seconds(0));
    QCOMPARE(throttle.wait(u"bob"_s, here), seconds(0));
    QCOMPARE(throttle.wait(u"ALICE"_s, here), seconds(0));
    // Forty more make 44 failures. Plain doubling would give 2^41 seconds, so this checks both the
    // cap of 300 s and that a long run does not overflow. Failures made during a wait count too,
    // as the clock stands still here.
    for (int i = 0; i < 40; ++i)
        throttle.failed(alice, here);
    QCOMPARE(throttle.wait(alice, here), seconds(300));
    // Success drops the count as well as the wait; the three failures further down start from zero
    // again.
    throttle.succeeded(alice, here);
    QCOMPARE(throttle.wait(alice, here), seconds(0));

    // Failures are forgotten an hour after the last one, and at most three pairs are kept: the one that
    // failed longest ago gives way.
    for (int i = 0; i < 3; ++i)
        throttle.failed(alice, here);
    now += minutes(59);
    QCOMPARE(throttle.wait(alice, here), seconds(0)); // its wait is over, its count is kept
    // This is the fourth failure in the run, hence 2 s, which shows the count outlived its wait.
    // It also restarts the hour.
    throttle.failed(alice, here);
    QCOMPARE(throttle.wait(alice, here), seconds(2));
    // Now 61 minutes lie between two failures, so the next one counts as the first and costs
    // nothing.
    now += minutes(61);
    throttle.failed(alice, here);
    QCOMPARE(throttle.wait(alice, here), seconds(0));
    // The clock moves between names so that the oldest entry is unambiguous. The entry for alice
    // gives way when u3 arrives and u1 when u4 does, which leaves u2, u3 and u4.
    for (const char* user : {"u1", "u2", "u3", "u4"}) {
        now += seconds(1);
        for (int i = 0; i < 3; ++i)
            throttle.failed(QString::fromLatin1(user), here);
    }
    QCOMPARE(throttle.trackedPairs(), 3);
    QCOMPARE(throttle.wait(alice, here), seconds(0));
    QCOMPARE(throttle.wait(u"u1"_s, here), seconds(0));
    QCOMPARE(throttle.wait(u"u4"_s, here), seconds(1));
}

void TstWebCore::clientAddressComesFromTrustedProxiesOnly_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("forwardedFor");
    QTest::addColumn<QString>("client");
    QTest::newRow("direct") << u"192.0.2.7"_s << QString() << u"192.0.2.7"_s;
    // The peer is outside the trusted list, so its header is ignored and the peer itself is the
    // client.
    QTest::newRow("forged by an untrusted peer") << u"192.0.2.7"_s << u"198.51.100.1"_s << u"192.0.2.7"_s;
    QTest::newRow("through the proxy") << u"10.0.0.1"_s << u"203.0.113.5"_s << u"203.0.113.5"_s;
    // A proxy appends the address it saw, so the list is read from the right. Whatever stands to
    // the left of the first untrusted address may have been sent by the client itself.
    QTest::newRow("prepended by the client") << u"10.0.0.1"_s << u"1.1.1.1, 203.0.113.5"_s << u"203.0.113.5"_s;
    QTest::newRow("two proxies of ours") << u"10.0.0.1"_s << u"203.0.113.5, 10.1.2.3"_s << u"203.0.113.5"_s;
    QTest::newRow("with a port") << u"10.0.0.1"_s << u"203.0.113.5:53211"_s << u"203.0.113.5"_s;
    QTest::newRow("ipv6 in brackets") << u"::1"_s << u"[2001:db8::7]:443"_s << u"2001:db8::7"_s;
    // An IPv4 peer on an IPv6 socket shows up in this mapped form and still has to match the IPv4
    // range.
    QTest::newRow("mapped peer") << u"::ffff:10.0.0.1"_s << u"203.0.113.5"_s << u"203.0.113.5"_s;
    QTest::newRow("no header") << u"10.0.0.1"_s << QString() << u"10.0.0.1"_s;
    // An unreadable last entry ends the search with the peer's address; the entry to its left is
    // not used instead.
    QTest::newRow("not an address") << u"10.0.0.1"_s << u"203.0.113.5, unknown"_s << u"10.0.0.1"_s;
}

void TstWebCore::clientAddressComesFromTrustedProxiesOnly()
{
    QFETCH(QString, peer);
    QFETCH(QString, forwardedFor);
    QFETCH(QString, client);
    // One entry may hold several addresses separated by commas, as the second does.
    const Result<TrustedProxies> proxies = TrustedProxies::parse({u"10.0.0.0/8"_s, u"::1,192.0.2.200"_s});
    QVERIFY(proxies);
    WebRequest request;
    request.remoteAddress = peer;
    request.forwardedFor = forwardedFor;
    QCOMPARE(proxies->clientOf(request), client);

    // Refused are a prefix longer than the 32 bits of an IPv4 address, a host name, an address
    // with a port, and a list with nothing in it.
    for (const QString& bad : {u"10.0.0.0/33"_s, u"proxy.lab"_s, u"10.0.0.1:80"_s, u","_s})
        QVERIFY2(!TrustedProxies::parse({bad}), qPrintable(bad));
}

void TstWebCore::usersFileHoldsHashesAndRefusesOpenModes()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"etc"_s));
    SuiteLibs libs(dir.path());
    WebUsers users(libs);
    // Before the first add the directory holds no users, so usable() reports a failure and no
    // sign-in succeeds.
    QVERIFY(!users.usable());
    QVERIFY(!users.verify(u"alice"_s, u"secret-pass"_s));

    QVERIFY(users.add(u"alice"_s, u"secret-pass"_s));
    QVERIFY(users.add(u"王医生"_s, u"另一个很长的登录口令"_s));
    QVERIFY(!users.add(u"bob"_s, u"short"_s));
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(users.file()).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    QCOMPARE(st.st_mode & 0777, 0600u);

    QFile file(users.file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("secret-pass"));
    QVERIFY(content.contains("$argon2id$"));

    QVERIFY(users.verify(u"alice"_s, u"secret-pass"_s));
    QVERIFY(!users.verify(u"alice"_s, u"secret-pasS"_s));
    QVERIFY(users.verify(u"王医生"_s, u"另一个很长的登录口令"_s));
    QVERIFY(!users.verify(u"mallory"_s, u"secret-pass"_s));

    QVERIFY(!users.add(u"alice"_s, u"a new password"_s)); // a name that is there keeps its password
    QVERIFY(users.verify(u"alice"_s, u"secret-pass"_s));
    // Changing a password takes this explicit flag, and the old password stops working at once.
    QVERIFY(users.add(u"alice"_s, u"a new password"_s, WebUsers::Existing::Replace));
    QVERIFY(!users.verify(u"alice"_s, u"secret-pass"_s));
    QVERIFY(users.verify(u"alice"_s, u"a new password"_s));

    QVERIFY(users.remove(u"alice"_s));
    QVERIFY(!users.verify(u"alice"_s, u"a new password"_s));
    QVERIFY(!users.remove(u"alice"_s));

    // Readable by others: nobody signs in, nothing is written.
    QVERIFY(::chmod(QFile::encodeName(users.file()).constData(), 0644) == 0);
    QVERIFY(!users.usable());
    QVERIFY(users.usable().failure().why.contains(u"0600"_s));
    // Name and password are right and the content is untouched, so the refusal comes from the file
    // mode alone.
    QVERIFY(!users.verify(u"王医生"_s, u"另一个很长的登录口令"_s));
    QVERIFY(!users.add(u"carol"_s, u"carols password"_s));
}

// Each pair would collapse into one name under case folding, Unicode normalization, conversion to
// GBK or percent decoding. The names must stay two users all the same.
void TstWebCore::namesAreExact_data()
{
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::newRow("case") << u"wang"_s << u"WANG"_s;
    QTest::newRow("capital first") << u"Wang"_s << u"wang"_s;
    QTest::newRow("sharp s") << u"straße"_s << u"STRASSE"_s;
    // U+212A looks like a capital K and case folds to the plain letter k.
    QTest::newRow("kelvin sign") << u"k"_s << u"\u212A"_s;
    QTest::newRow("final sigma") << u"ς"_s << u"σ"_s;
    // The same visible name, once with U+00E9 and once as e plus a combining accent; normalizing
    // would make them equal.
    QTest::newRow("composed and not") << u"jos\u00E9"_s << u"jose\u0301"_s;
    QTest::newRow("emoji and what GBK made of it") << u"\U0001F600user"_s << u"?user"_s;
    QTest::newRow("two emoji") << u"\U0001F600user"_s << u"\U0001F601user"_s;
    QTest::newRow("escape lookalike") << u"%41"_s << u"A"_s;
}

void TstWebCore::namesAreExact()
{
    QFETCH(QString, one);
    QFETCH(QString, other);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"etc"_s));
    SuiteLibs libs(dir.path());
    WebUsers users(libs);
    QVERIFY(users.add(one, u"first password"_s));
    // Called without Replace, add refuses a name that exists, so success here means the two names
    // were told apart.
    QVERIFY2(users.add(other, u"other password"_s), "the second name is a user of its own");
    QVERIFY(users.verify(one, u"first password"_s));
    QVERIFY(!users.verify(one, u"other password"_s));
    QVERIFY(users.verify(other, u"other password"_s));
    QVERIFY(!users.verify(other, u"first password"_s));
    QVERIFY(users.remove(other));
    QVERIFY(users.verify(one, u"first password"_s));
    QVERIFY(!users.exists(other));

    // Another reader of the file (another process) finds the same; a name without case is in the file as it is.
    SuiteLibs again(dir.path());
    WebUsers reader(again);
    QVERIFY(reader.verify(one, u"first password"_s));
    QFile file(users.file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("\xEF\xBB\xBF"));
    QVERIFY(content.contains("Encoding=UTF-8"));
    // The name is looked for verbatim when folding leaves it unchanged and it has no percent sign:
    // "wang" is checked, "Wang" and "%41" are not. The leading line break makes sure the whole key
    // matches, not the end of a longer one.
    if (one.toCaseFolded() == one && !one.contains(QLatin1Char('%')))
        QVERIFY(content.contains("\n" + one.toUtf8() + "=$argon2id$"));
}

void TstWebCore::anOlderFileInTheCodePageIsReadAndConverted()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"etc"_s));
    SuiteLibs libs(dir.path());
    WebUsers users(libs);
    // A hash of our own, put into a file as an older version wrote it: GBK, the names as given.
    QVERIFY(users.add(u"seed"_s, u"an old password"_s));
    QFile file(users.file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The hash ends at the first white space, so the pattern leaves the line ending out. Latin-1
    // is enough to read it because the hash is ASCII.
    const QString hash = QRegularExpression(u"seed=(\\S+)"_s).match(QString::fromLatin1(file.readAll())).captured(1);
    file.close();
    QVERIFY(hash.startsWith(u"$argon2id$"_s));
    // The one hash serves both names, so both accept "an old password". The file also holds a
    // second wang that differs in case, to show that the first line wins, and a name with an empty
    // value.
    const QByteArray older = "[USERS]\r\n" + libs.codePage().encode(u"王医生"_s) + "=" + hash.toLatin1() +
                             "\r\nWang=" + hash.toLatin1() + "\r\nwang=not read\r\ngone=\r\n";
    // Truncating the existing file keeps its 0600 mode; with a wider mode the users would be
    // refused.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(older);
    file.close();

    // Read as before: in the code page, names without regard to case.
    SuiteLibs otherLibs(dir.path());
    WebUsers other(otherLibs);
    QVERIFY(users.verify(u"王医生"_s, u"an old password"_s));
    QVERIFY(users.verify(u"wang"_s, u"an old password"_s));
    // The seed user is gone from the rewritten file, so the earlier object answers from the new
    // content and not from what it wrote itself.
    QVERIFY(!users.verify(u"seed"_s, u"an old password"_s));
    const QByteArray stamp = users.stamp(u"王医生"_s);
    QVERIFY(!stamp.isEmpty());

    // The next write, from anyone, puts the file in UTF-8 with exact names, each as first written.
    QVERIFY(other.add(u"wang"_s, u"wang's own password"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray converted = file.readAll();
    file.close();
    QVERIFY(converted.startsWith("\xEF\xBB\xBF"));
    QVERIFY(converted.contains("王医生=$argon2id$"));
    // No bytes in the old encoding may remain, or the file would mix two encodings.
    QVERIFY(!converted.contains(libs.codePage().encode(u"王医生"_s)));
    QVERIFY(!converted.contains("gone"));
    QVERIFY(users.verify(u"王医生"_s, u"an old password"_s));
    QCOMPARE(users.stamp(u"王医生"_s), stamp); // sessions survive the conversion
    QVERIFY(users.verify(u"Wang"_s, u"an old password"_s));
    QVERIFY(users.verify(u"wang"_s, u"wang's own password"_s));
    // Before the conversion this sign-in passed through the entry for Wang; now wang has a
    // password of its own.
    QVERIFY(!users.verify(u"wang"_s, u"an old password"_s));
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(users.file()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
}

// Several of these would change the structure of the users file: an equals sign ends the key, a
// bracket opens a section, a semicolon starts a comment and a line break begins another entry.
void TstWebCore::refusesUnsafeUserNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("equals") << u"a=b"_s;
    QTest::newRow("section") << u"[USERS]"_s;
    QTest::newRow("comment") << u";x"_s;
    QTest::newRow("line break") << u"a\nb"_s;
    QTest::newRow("blank at end") << u"alice "_s;
    QTest::newRow("too long") << QString(65, QLatin1Char('a'));
    // 65 emoji are 65 code points but 130 UTF-16 units.
    QTest::newRow("too many emoji") << QString(u"\U0001F600"_s).repeated(65);
    // Half a surrogate pair has no valid UTF-8 form, so such a name could not be written and read
    // back unchanged.
    QTest::newRow("lone surrogate") << u"a"_s + QChar(0xD800) + u"b"_s;
    QTest::newRow("tab") << u"a\tb"_s;
}

void TstWebCore::refusesUnsafeUserNames()
{
    QFETCH(QString, name);
    // The function returns the reason for a refusal; an empty string means the name is acceptable.
    QVERIFY(!WebUsers::nameProblem(name).isEmpty());
}

void TstWebCore::languageFollowsTheBrowsersFirstChoice_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("language");
    QTest::newRow("none: the root's") << QString() << int(WebLanguage::English);
    QTest::newRow("chinese") << u"zh-CN,zh;q=0.9,en;q=0.8"_s << int(WebLanguage::Chinese);
    QTest::newRow("english first") << u"en-GB,en;q=0.9,zh;q=0.5"_s << int(WebLanguage::English);
    // The weight decides, not the position: zh-TW at 0.7 beats en at 0.2 although en comes first.
    QTest::newRow("by weight") << u"en;q=0.2,zh-TW;q=0.7"_s << int(WebLanguage::Chinese);
    QTest::newRow("neither") << u"de-DE,fr;q=0.5"_s << int(WebLanguage::English);
}

void TstWebCore::languageFollowsTheBrowsersFirstChoice()
{
    QFETCH(QString, header);
    QFETCH(int, language);
    // The last argument is the fallback, used when the header is missing or names neither
    // language, as with German and French.
    const WebTexts texts({}, {}, WebLanguage::English);
    QCOMPARE(int(texts.languageFor(header)), language);
}

// This main creates a QCoreApplication, so the tests run without a display. The moc include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstWebCore)
#include "tst_webcore.moc"
