// The pieces under the web view's pages: escaping, sessions, the sign-in brake and the users file.
#include "platform/suitelibs.h"
#include "web/htmltext.h"
#include "web/websessions.h"
#include "web/webtexts.h"
#include "web/webusers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zks;
using namespace zks::web;
using namespace std::chrono;
using namespace Qt::Literals::StringLiterals;

// Checks each piece on its own, without the web app: text escaping, sessions, the throttle, the
// users file and the choice of language. Sessions and the throttle take their time from a clock
// the test moves by hand, so minutes pass without waiting. The users file is a real one in a
// temporary directory, because its permissions are part of what is checked.
class TstWebCore : public QObject
{
    Q_OBJECT

private slots:
    void escapesEveryMarkupCharacter_data();
    void escapesEveryMarkupCharacter();
    void sessionsEndWhenIdle();
    void throttleDoublesTheWaitAfterTheThirdFailure();
    void usersFileHoldsHashesAndRefusesOpenModes();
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
    // Text that already looks escaped is escaped again, so the reader sees exactly the characters
    // that were stored.
    QTest::newRow("ampersand") << u"R&D &amp;"_s << u"R&amp;D &amp;amp;"_s;
    // Control characters become the replacement character, but a tab is kept.
    QTest::newRow("control characters") << u"a\u0001b\u001Fc\td"_s << u"a\uFFFDb\uFFFDc\td"_s;
    QTest::newRow("not characters") << u"x\uFFFEy\uFFFF"_s << u"x\uFFFDy\uFFFD"_s;
    // Half of a surrogate pair is no character by itself and has no valid UTF-8 form. It is built
    // from a QChar because a string literal cannot name it.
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
    steady_clock::time_point now{};
    // The clock captures the variable by reference, so adding to it below moves the session's time
    // as well.
    WebSessions sessions(seconds(60), [&] { return now; });
    const QString a = sessions.open(u"alice"_s);
    const QString b = sessions.open(u"bob"_s);
    QCOMPARE(a.size(), 64);
    QVERIFY(a != b);
    QCOMPARE(sessions.user(a), std::optional<QString>(u"alice"_s));
    now += seconds(50);
    QVERIFY(sessions.user(a)); // a request keeps it alive
    // At 100 s the first session was last used 50 s ago, within the limit of 60, although it was
    // opened 100 s ago. The second has not been used since it was opened.
    now += seconds(50);
    QVERIFY(sessions.user(a));
    QVERIFY(!sessions.user(b)); // idle for 100 s
    sessions.close(a);
    QVERIFY(!sessions.user(a));
    // An empty id, as from a request without a cookie, belongs to nobody.
    QVERIFY(!sessions.user(QString()));
}

void TstWebCore::throttleDoublesTheWaitAfterTheThirdFailure()
{
    steady_clock::time_point now{};
    LoginThrottle throttle([&] { return now; });
    const QString here = u"127.0.0.1"_s;
    throttle.failed(here);
    throttle.failed(here);
    QCOMPARE(throttle.wait(here), seconds(0));
    throttle.failed(here);
    QCOMPARE(throttle.wait(here), seconds(1));
    // Lets the one-second wait run out before the fourth failure, which then doubles it to two.
    now += seconds(1);
    throttle.failed(here);
    QCOMPARE(throttle.wait(here), seconds(2));
    QCOMPARE(throttle.wait(u"127.0.0.2"_s), seconds(0)); // another address is not held back
    // These bring the count to 44. Plain doubling would give 2^41 seconds; the wait stops at 300
    // instead.
    for (int i = 0; i < 40; ++i)
        throttle.failed(here);
    QCOMPARE(throttle.wait(here), seconds(300));
    // One success clears the whole count, not just the current wait.
    throttle.succeeded(here);
    QCOMPARE(throttle.wait(here), seconds(0));
}

void TstWebCore::usersFileHoldsHashesAndRefusesOpenModes()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"etc"_s));
    SuiteLibs libs(dir.path());
    WebUsers users(libs);
    // No file exists yet, so nobody can sign in; the first add below creates it.
    QVERIFY(!users.usable());
    QVERIFY(!users.verify(u"alice"_s, u"secret-pass"_s));

    QVERIFY(users.add(u"alice"_s, u"secret-pass"_s));
    QVERIFY(users.add(u"王医生"_s, u"另一个很长的登录口令"_s));
    QVERIFY(!users.add(u"bob"_s, u"short"_s));
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(users.file()).constData(), &st), 0);
    // The mask keeps only the permission bits: the owner may read and write, everyone else
    // nothing.
    QCOMPARE(st.st_mode & 0777, 0600u);

    QFile file(users.file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("secret-pass"));
    // The marker that opens an Argon2id hash shows the form in which passwords are stored.
    QVERIFY(content.contains("$argon2id$"));

    QVERIFY(users.verify(u"alice"_s, u"secret-pass"_s));
    // Differs from the right password only in the case of its last letter.
    QVERIFY(!users.verify(u"alice"_s, u"secret-pasS"_s));
    QVERIFY(users.verify(u"王医生"_s, u"另一个很长的登录口令"_s));
    QVERIFY(!users.verify(u"mallory"_s, u"secret-pass"_s));

    // Adding a name that is already there replaces its password, and the old one stops working at
    // once.
    QVERIFY(users.add(u"alice"_s, u"a new password"_s));
    QVERIFY(!users.verify(u"alice"_s, u"secret-pass"_s));
    QVERIFY(users.verify(u"alice"_s, u"a new password"_s));

    QVERIFY(users.remove(u"alice"_s));
    QVERIFY(!users.verify(u"alice"_s, u"a new password"_s));
    // Removing a user who is no longer there is reported as a failure.
    QVERIFY(!users.remove(u"alice"_s));

    // Readable by others: nobody signs in, nothing is written.
    QVERIFY(::chmod(QFile::encodeName(users.file()).constData(), 0644) == 0);
    QVERIFY(!users.usable());
    // The reason names the mode the file needs, so whoever runs the server can put it right.
    QVERIFY(users.usable().failure().why.contains(u"0600"_s));
    QVERIFY(!users.verify(u"王医生"_s, u"另一个很长的登录口令"_s));
    QVERIFY(!users.add(u"carol"_s, u"carols password"_s));
}

// The names include characters that could be mistaken for structure in a text file of users, along
// with an empty, a blank-ended and an overlong one.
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
}

void TstWebCore::refusesUnsafeUserNames()
{
    QFETCH(QString, name);
    // A text describing the problem means the name is refused.
    QVERIFY(!WebUsers::nameProblem(name).isEmpty());
}

void TstWebCore::languageFollowsTheBrowsersFirstChoice_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("language");
    // Without a header the language given to the texts' constructor is used, which is English in
    // this test.
    QTest::newRow("none: the root's") << QString() << int(WebLanguage::English);
    QTest::newRow("chinese") << u"zh-CN,zh;q=0.9,en;q=0.8"_s << int(WebLanguage::Chinese);
    QTest::newRow("english first") << u"en-GB,en;q=0.9,zh;q=0.5"_s << int(WebLanguage::English);
    // The weight decides, not the order: 0.7 for Chinese beats 0.2 for English, though English
    // comes first. A regional tag such as zh-TW counts as its base language.
    QTest::newRow("by weight") << u"en;q=0.2,zh-TW;q=0.7"_s << int(WebLanguage::Chinese);
    // Neither language on offer is asked for, so the default applies as if there were no header.
    QTest::newRow("neither") << u"de-DE,fr;q=0.5"_s << int(WebLanguage::English);
}

void TstWebCore::languageFollowsTheBrowsersFirstChoice()
{
    QFETCH(QString, header);
    QFETCH(int, language);
    const WebTexts texts({}, {}, WebLanguage::English);
    QCOMPARE(int(texts.languageFor(header)), language);
}

QTEST_GUILESS_MAIN(TstWebCore)
#include "tst_webcore.moc"
