// The files the suite owns and writes itself: whatever stands in the place of one (a link to a file elsewhere, a
// link to nothing, a FIFO, a device, a folder), every writer refuses it, says so naming it, and leaves it as it was,
// with not a byte written into what a link names.
#include "menu/menuinfo110.h"
#include "platform/settingkeys.h"
#include "platform/suitelibs.h"
#include "selection/viewstore.h"
#include "web/webusers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace zks;

namespace {

enum class Kind { LinkToFile, LinkToMissingFile, DanglingLink, Fifo, Device, Directory };
enum class Writer { Settings, SettingsLock, Views, Users, Menu, Log };

const QByteArray ElsewhereBytes = QByteArrayLiteral("root:x:0:0:root:/root:/bin/bash\n");

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

/// All that a write could change of the name and of what it names: its kind, the link's text, the device, the
/// folder's entries, the bytes of the file a link names, whether the file a dangling link names came to be.
QString fingerprint(const QString& path, const QString& elsewhere)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    QString print = QString::number(st.st_mode & S_IFMT, 8) + u' ' + QString::number(st.st_rdev) + u' ' +
                    QFile::symLinkTarget(path);
    if (S_ISDIR(st.st_mode))
        print += u' ' + QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).join(u',');
    print += QStringLiteral(" elsewhere: ") +
             (QFileInfo::exists(elsewhere) ? QString::fromLatin1(contents(elsewhere).toHex()) : QStringLiteral("none"));
    return print;
}

/// Puts the kind of file at the path; what a link names is `elsewhere`.
bool plant(Kind kind, const QString& path, const QString& elsewhere)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::LinkToFile: {
        QFile file(elsewhere);
        return file.open(QIODevice::WriteOnly) && file.write(ElsewhereBytes) == ElsewhereBytes.size() &&
               file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) && QFile::link(elsewhere, path);
    }
    case Kind::LinkToMissingFile:
        return QFile::link(elsewhere, path);
    case Kind::DanglingLink:
        return QFile::link(QStringLiteral("/nonexistent/folder/file.ini"), path);
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Kind::Device:
        // A device of its own like /dev/null where one may be made; elsewhere a link to /dev/null stands in.
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 || QFile::link(u"/dev/null"_qs, path);
    case Kind::Directory:
        return QDir().mkpath(path) && QFile(path + QStringLiteral("/inside")).open(QIODevice::WriteOnly);
    }
    return false;
}

} // namespace

class TestOwnedFiles : public QObject
{
    Q_OBJECT

private slots:
    void refusedAndLeftAsItWas_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Writer>("writer");
        const QList<std::pair<const char*, Kind>> kinds = {{"link to a regular file", Kind::LinkToFile},
                                                           {"link to a missing file", Kind::LinkToMissingFile},
                                                           {"dangling link", Kind::DanglingLink},
                                                           {"FIFO", Kind::Fifo},
                                                           {"device", Kind::Device},
                                                           {"directory", Kind::Directory}};
        const QList<std::pair<const char*, Writer>> writers = {
            {"settings write", Writer::Settings}, {"settings lock file", Writer::SettingsLock},
            {"views save", Writer::Views},        {"users file write", Writer::Users},
            {"menu file", Writer::Menu},          {"log", Writer::Log}};
        for (const auto& [kindName, kind] : kinds)
            for (const auto& [writerName, writer] : writers)
                QTest::addRow("%s, %s", kindName, writerName) << kind << writer;
    }

    void refusedAndLeftAsItWas()
    {
        QFETCH(Kind, kind);
        QFETCH(Writer, writer);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("etc")));
        SuiteLibs libs(root.path());
        libs.log().configure(root.filePath(QStringLiteral("log")), 2);
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        const QString settingsFile = libs.localPath(QString::fromLatin1(settings::ModuleFile));
        const QString planted = [&] {
            switch (writer) {
            case Writer::Settings:
                return settingsFile;
            case Writer::SettingsLock:
                return settingsFile + QStringLiteral(".lock");
            case Writer::Views:
                return ViewStore::fileOf(root.path());
            case Writer::Users:
                return web::WebUsers(libs).file();
            case Writer::Menu:
                return menuInfo110Path(libs);
            case Writer::Log:
                return libs.log().currentFile();
            }
            return QString();
        }();
        // The lock file's settings file is a good one, which must stay as it is too.
        const QByteArray settingsBefore = QByteArrayLiteral("[Export]\r\nLastFolder=/old\r\n");
        if (writer == Writer::SettingsLock) {
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settingsBefore) == settingsBefore.size());
        }
        QVERIFY(plant(kind, planted, elsewhere));
        const QString before = fingerprint(planted, elsewhere);

        bool refused = false;
        QString failure;
        switch (writer) {
        case Writer::Settings:
        case Writer::SettingsLock:
            refused = !settings::write(libs, settings::LastExportFolder, QStringLiteral("/new"), settingsFile);
            break;
        case Writer::Views: {
            SavedView view;
            view.name = QStringLiteral("mine");
            view.firstField = QStringLiteral("num_sampletype");
            view.secondField = QStringLiteral("num_container");
            const Result<void> saved = ViewStore(libs, planted).save(view);
            refused = !saved;
            failure = saved ? QString() : saved.failure().text();
            break;
        }
        case Writer::Users: {
            const Result<void> added = web::WebUsers(libs).add(QStringLiteral("alice"), QStringLiteral("a password"));
            refused = !added;
            failure = added ? QString() : added.failure().text();
            break;
        }
        case Writer::Menu: {
            MenuInfo110 info;
            info.Num = 1;
            info.entry(1) = {QStringLiteral("zks_11004.exe"), QStringLiteral("1"), QStringLiteral("统计")};
            Set110MenuInfo(libs, info);
            refused = true; // the routine has no result: the log and the file say it all
            break;
        }
        case Writer::Log:
            libs.log().write(1, QStringLiteral("tst_ownedfiles"), QStringLiteral("an entry"));
            refused = true;
            break;
        }

        QVERIFY(refused);
        QCOMPARE(fingerprint(planted, elsewhere), before);
        if (writer == Writer::SettingsLock)
            QCOMPARE(contents(settingsFile), settingsBefore);
        // Said naming the file: in the writer's failure, or in the log, which cannot tell of itself.
        if (writer != Writer::Log) {
            const QString log = QString::fromUtf8(contents(libs.log().currentFile()));
            QVERIFY2(failure.contains(planted) || log.contains(planted), qPrintable(failure + u'\n' + log));
        }
        // Nothing beside it but what the test put there.
        QCOMPARE(QDir(QFileInfo(planted).absolutePath()).entryList({QStringLiteral("*zkstmp*")}, QDir::AllEntries),
                 QStringList());
    }

    // The same writers on the suite's own regular files, missing or there, write as they always did.
    void regularFilesAreWritten()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("etc")));
        SuiteLibs libs(root.path());
        libs.log().configure(root.filePath(QStringLiteral("log")), 2);
        const QString settingsFile = libs.localPath(QString::fromLatin1(settings::ModuleFile));
        QVERIFY(settings::write(libs, settings::LastExportFolder, QStringLiteral("/new"), settingsFile));
        QCOMPARE(settings::read(libs, settings::LastExportFolder, settingsFile), QStringLiteral("/new"));
        SavedView view;
        view.name = QStringLiteral("mine");
        view.firstField = QStringLiteral("num_sampletype");
        view.secondField = QStringLiteral("num_container");
        ViewStore views(libs, ViewStore::fileOf(root.path()));
        QVERIFY(views.save(view));
        QCOMPARE(views.names(), QStringList{QStringLiteral("mine")});
        web::WebUsers users(libs);
        QVERIFY(users.add(QStringLiteral("alice"), QStringLiteral("a password")));
        QVERIFY(users.verify(QStringLiteral("alice"), QStringLiteral("a password")));
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(users.file()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        libs.log().write(1, QStringLiteral("tst_ownedfiles"), QStringLiteral("an entry"));
        QVERIFY(contents(libs.log().currentFile()).contains("an entry"));
    }
};

QTEST_GUILESS_MAIN(TestOwnedFiles)
#include "tst_ownedfiles.moc"
