// zks_serve: a read-only web view of the stock of a suite root ($ZKS_ROOT) for colleagues without the
// desktop program: saved views, counts of any pair, the samples of a cell and the export files, behind a
// sign-in.
#include "batch/batchstartup.h"
#include "platform/dbservers.h"
#include "platform/entryenvironment.h"
#include "platform/exitstatus.h"
#include "platform/programhelp.h"
#include "platform/suitelog.h"
#include "platform/suiteroot.h"
#include "suite/suite.h"
#include "web/cachedsource.h"
#include "web/httpserver.h"
#include "web/suitestocksource.h"
#include "web/tlsfiles.h"
#include "web/webapp.h"
#include "web/websessions.h"
#include "web/webtexts.h"
#include "web/webusers.h"
#include "web/workersource.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace {

using namespace zks::exitstatus;

/// A password from the terminal without echo, or the first line of standard input when that is no terminal.
QString readPassword(const char* prompt)
{
    // Decides between the two ways of reading. With a terminal the prompt is shown and echo is
    // switched off; with a pipe or a file neither happens, so scripts get no prompt. The prompt
    // goes to standard error to keep it out of redirected output.
    const bool tty = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        // Changes a copy, so that the untouched settings can be put back after the line is read.
        // Leaving out that second call would leave the user's shell without echo. TCSAFLUSH also
        // throws away what was typed before the prompt.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // At the end of the input the line stays empty, so the caller gets an empty password and
    // passes it to its own check.
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed either, so the line break is printed here; otherwise the
        // next message would stand on the prompt's line.
        std::fprintf(stderr, "\n");
    }
    // getline() removes the line feed but not a carriage return. Without this, a password piped
    // from a file with CRLF line ends would be stored with one more character than the user types
    // at sign-in.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString password = QString::fromUtf8(line.data(), qsizetype(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

// Removes a user if a name to remove is given, else adds one or replaces the password.
// readCommandLine() has already refused both at once. Works on the users file through the suite's
// libraries and returns the exit status for main().
int manageUsers(zks::SuiteLibs& libs, const QString& add, const QString& remove, bool replace)
{
    zks::web::WebUsers users(libs);
    if (!remove.isEmpty()) {
        if (const zks::Result<void> r = users.remove(remove); !r)
            return fail(UsersFailed, r.failure().text());
        say(QStringLiteral("%1 removed from %2; their sessions have ended").arg(remove, users.file()));
        return Ok;
    }
    // Whatever can be refused is refused before the password is asked for.
    if (const QString problem = zks::web::WebUsers::nameProblem(add); !problem.isEmpty())
        return fail(Usage, problem);
    // A users file that is there but cannot be used ends the program. One that does not exist yet
    // is let through, so that the first user can be added; whether it can be written is then up to
    // add().
    if (const zks::Result<void> usable = users.usable(); !usable && QFileInfo::exists(users.file()))
        return fail(UsersFailed, usable.failure().text());
    // Kept from before the change, because after add() the name exists in either case and the
    // closing message could no longer tell a new user from a new password.
    const bool known = users.exists(add);
    if (known && !replace)
        return fail(UsersFailed,
                    QStringLiteral("%1 is a user already; nothing was stored (--replace-password gives a new password)")
                        .arg(add));
    const QString password = readPassword("Password: ");
    // Checked before the second prompt, so a password that is refused anyway need not be typed
    // twice.
    if (const QString problem = zks::web::WebUsers::passwordProblem(password); !problem.isEmpty())
        return fail(UsersFailed, problem + QStringLiteral("; nothing was stored"));
    // The repetition guards against typing errors that nobody can see. Piped input is not asked
    // again: a script supplies one line, and a second read would find nothing and differ.
    if (::isatty(STDIN_FILENO) == 1 && readPassword("Again: ") != password)
        return fail(UsersFailed, QStringLiteral("the two passwords differ; nothing was stored"));
    // The choice is handed to add() as well, so it does not rest on the look at the users file
    // made before the prompt, which may have waited for a long time.
    const auto existing = replace ? zks::web::WebUsers::Existing::Replace : zks::web::WebUsers::Existing::Refuse;
    if (const zks::Result<void> r = users.add(add, password, existing); !r)
        return fail(UsersFailed, r.failure().text());
    say(known ? QStringLiteral("%1 has a new password; their sessions have ended (%2)").arg(add, users.file())
              : QStringLiteral("%1 can sign in now (%2)").arg(add, users.file()));
    return Ok;
}

// Builds the help shown by --help. It is made on each start, since readCommandLine() passes it to
// the parser whether or not help was asked for.
zks::ProgramHelp serveHelp()
{
    zks::ProgramHelp help;
    help.description = QStringLiteral(
        "A read-only web view of the stock of the suite root: saved views, counts of any pair of fields, the samples "
        "of a cell and the same files as zks_export, for the users of etc/zks_web_users.ini. It counts with one "
        "statement and writes nothing to the database. Each failure prints one line saying what and why. A few "
        "threads read and write the connections and never wait for a page; pages are answered by a pool of threads, "
        "and counts, lists and files by --workers threads with a database connection each. Limits: request line and "
        "headers 32 KiB and 64 lines, a body 16 KiB (413 past it), --max-connections and --max-per-address, a "
        "connection idle for 5 s is closed. A statement that runs past --statement-timeout is cancelled, and the "
        "page answers 503; so does a page while the database cannot be reached, until it can again.\n\n"
        "Sign-in: after three failed attempts of one user name from one client address each further one waits "
        "twice as long (up to 5 minutes). Passwords are checked one at a time per user name and at most %1 at "
        "once in all (each check takes %2 MiB, so at most %3 MiB). Sign-in and sign-out are refused (403) unless "
        "their Origin, else Referer, names the Host the request was sent to. Removing a user or giving a new "
        "password ends that user's sessions at once, also while the server runs.\n\n"
        "The service zks-serve@USER.service runs it as USER with --listen $ZKS_LISTEN and $ZKS_SERVE_OPTIONS, set in "
        "/etc/default/zks-serve.");
    {
        // Fills the three markers of the sign-in paragraph from the figures the server itself
        // uses: serveUntilStopped() sets its limit with the same checksFitting() call. Were a
        // check to take 64 MiB and 4 to fit, the text would say 4, 64 and 256. A further percent
        // marker in the text above would need a further argument here.
        const qint64 mib = zks::web::WebUsers::checkMemoryBytes() / (1024 * 1024);
        const int atOnce = zks::web::LoginThrottle::checksFitting(zks::web::WebUsers::checkMemoryBytes());
        help.description = help.description.arg(atOnce).arg(mib).arg(mib * atOnce);
    }
    using Variable = zks::HelpVariable;
    help.environment = zks::environmentHelp({Variable::Root, Variable::HostName, Variable::RightsUser,
                                             Variable::DatabaseLogin, Variable::QtPlatform, Variable::RuntimeFolder});
    help.exitStatuses = {
        {Ok, QStringLiteral("Stopped by SIGINT or SIGTERM, or a user was added or removed.")},
        envFailedRow(),
        {UsersFailed, QStringLiteral("The users file cannot be used (missing, open to others, not writable), the "
                                     "name to add is a user already (without --replace-password), the name to "
                                     "remove is none, or the password is refused.")},
        {ListenFailed, QStringLiteral("The address cannot be listened on, or the certificate cannot be used.")},
        usageRow()};
    return help;
}

/// The options of the command line, each with its help text and default.
struct ServeOptions
{
    // The default is a piece of text that passes through the same pattern in readCommandLine() as
    // a typed address. It is repeated in the help text, as with the other options, so both have to
    // change together.
    const QCommandLineOption listen{QStringLiteral("listen"),
                                    QStringLiteral("The address and port to listen on (default 127.0.0.1:8011)."),
                                    QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8011")};
    const QCommandLineOption cert{
        QStringLiteral("cert"),
        QStringLiteral("Serve HTTPS with this certificate (PEM); one past its end date is served with a warning."),
        QStringLiteral("FILE")};
    const QCommandLineOption key{
        QStringLiteral("key"),
        QStringLiteral("The certificate's private key (PEM); a file others can read is used with a warning."),
        QStringLiteral("FILE")};
    // Zero is accepted here, unlike for the other numbers of this command line.
    const QCommandLineOption cacheSeconds{
        QStringLiteral("cache-seconds"),
        QStringLiteral("How long the counts of a view or query are kept before they are counted again (default 60)."),
        QStringLiteral("N"), QStringLiteral("60")};
    const QCommandLineOption workers{
        QStringLiteral("workers"),
        QStringLiteral("Threads that count, list and write files, each with a database connection of its own "
                       "(default 3)."),
        QStringLiteral("N"), QStringLiteral("3")};
    const QCommandLineOption statementTimeout{
        QStringLiteral("statement-timeout"),
        QStringLiteral("A count, list or file whose statement runs longer is cancelled and answers 503 (default 60)."),
        QStringLiteral("SECONDS"), QStringLiteral("60")};
    const QCommandLineOption cacheEntries{
        QStringLiteral("cache-entries"),
        QStringLiteral("Counts and files kept at most; the least recently used goes first (default 256)."),
        QStringLiteral("N"), QStringLiteral("256")};
    const QCommandLineOption cacheMegabytes{
        QStringLiteral("cache-megabytes"),
        QStringLiteral("Memory the kept counts and files may take, in MiB (default 64); a larger file is not kept."),
        QStringLiteral("N"), QStringLiteral("64")};
    const QCommandLineOption maxConnections{QStringLiteral("max-connections"),
                                            QStringLiteral("Connections open at once; more are refused (default 512)."),
                                            QStringLiteral("N"), QStringLiteral("512")};
    const QCommandLineOption maxPerAddress{
        QStringLiteral("max-per-address"),
        QStringLiteral("Connections open at once from one address (default 128; a proxy in front is one address)."),
        QStringLiteral("N"), QStringLiteral("128")};
    const QCommandLineOption idleMinutes{QStringLiteral("idle-minutes"),
                                         QStringLiteral("A session without a request for this long ends (default 30)."),
                                         QStringLiteral("N"), QStringLiteral("30")};
    const QCommandLineOption addUser{
        QStringLiteral("add-user"),
        QStringLiteral("Add a user and end; the password (at least 8 characters) is asked for, or read from standard "
                       "input when that is no terminal. A name is taken exactly as given, in UTF-8: Wang and wang "
                       "are two users. A name that is a user already is refused (exit 3) before the password is "
                       "asked for."),
        QStringLiteral("NAME")};
    const QCommandLineOption replacePassword{
        QStringLiteral("replace-password"),
        QStringLiteral("With --add-user: give a user who is there already a new password (without it such a name is "
                       "refused). Their sessions end.")};
    const QCommandLineOption removeUser{QStringLiteral("remove-user"),
                                        QStringLiteral("Remove a user and end; their sessions end."),
                                        QStringLiteral("NAME")};
    // May be given several times; readCommandLine() therefore reads it with values(), since
    // value() would return the last one alone.
    const QCommandLineOption trustedProxy{
        QStringLiteral("trusted-proxy"),
        QStringLiteral("A reverse proxy in front of the server (an address or ADDR/BITS; repeatable or a comma "
                       "list): only for requests from it is the client taken from X-Forwarded-For (its right-most "
                       "address that is no trusted proxy), for the sign-in brake and the log. Others' "
                       "X-Forwarded-For is ignored. The proxy must pass the browser's Host header on."),
        QStringLiteral("ADDR")};
    // Has no default in the parser, so that leaving it out can be told from naming a kind. The
    // request then carries an empty text and the root's setting applies.
    const QCommandLineOption targetSession{
        QStringLiteral("target-session"),
        QStringLiteral("Which server of several in [DATABASE] Host the view reads: prefer-standby, any, read-write, "
                       "read-only, primary or standby (default: [DATABASE] TargetSession, else prefer-standby)."),
        QStringLiteral("KIND")};

    // The list handed to the parser. A new option has to be added here as well as declared above:
    // otherwise the parser does not know it, refuses it on the command line and finds no default
    // for it.
    QList<QCommandLineOption> all() const
    {
        return {listen,         cert,           key,           cacheSeconds, workers, statementTimeout, cacheEntries,
                cacheMegabytes, maxConnections, maxPerAddress, idleMinutes,  addUser, replacePassword,  removeUser,
                trustedProxy,   targetSession};
    }
};

/// What the command line asks for.
struct ServeRequest
{
    zks::web::ListenOptions listen;
    // Number of threads and statement timeout, both above 0 once readCommandLine() has returned
    // the request.
    zks::web::WorkerOptions workers;
    // Zero or more; negative values are refused while reading.
    int cacheSeconds = 0;
    int idleMinutes = 0;
    // Entries as typed, and the memory limit converted from MiB to bytes.
    zks::web::CacheLimits cacheLimits;
    zks::web::TrustedProxies proxies;
    std::optional<QString> addUser; ///< --add-user, or with removeUser: the users file, not the server
    std::optional<QString> removeUser;
    // Can be true only together with addUser, because readCommandLine() refuses it alone.
    bool replacePassword = false;
    QString targetSession; ///< --target-session, a name targetSessionFromName() reads; empty: the root's setting
};

/// The request of the command line, or the status to end with after --help, --version or a wrong command line
/// (said in one line on standard error).
std::variant<ServeRequest, int> readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Has to live as long as the parser is asked, since the table of numbers below holds pointers
    // to its members.
    const ServeOptions o;
    parser.addOptions(o.all());
    // The int alternative of the result is an exit status. It also carries a successful end, as
    // after --help, so main() must not take it for an error.
    if (const std::optional<int> end = zks::parseProgramArguments(parser, arguments, serveHelp()))
        return *end;
    if (!parser.positionalArguments().isEmpty())
        return fail(Usage,
                    QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    ServeRequest request;
    // An alias into the request, so the values set through it below are already in place when the
    // request is returned.
    zks::web::ListenOptions& options = request.listen;
    const QRegularExpressionMatch where =
        QRegularExpression(QStringLiteral("^\\[?([^\\]]*)\\]?:(\\d{1,5})$")).match(parser.value(o.listen));
    if (!where.hasMatch() || where.captured(1).isEmpty() || where.captured(2).toInt() > 65535)
        return fail(Usage, QStringLiteral("--listen wants ADDR:PORT, not ") + parser.value(o.listen));
    options.address = where.captured(1);
    options.port = where.captured(2).toInt();
    // True when exactly one of the two is given. Later code tests the certificate alone to see
    // whether HTTPS is served, and relies on the key being there with it.
    if (parser.isSet(o.cert) != parser.isSet(o.key))
        return fail(Usage, QStringLiteral("--cert and --key go together"));
    options.certificateFile = parser.value(o.cert);
    options.keyFile = parser.value(o.key);
    bool ok = false;
    // A failed conversion gives 0, which is a valid value for this option, so the flag has to be
    // tested and not the number alone.
    request.cacheSeconds = parser.value(o.cacheSeconds).toInt(&ok);
    if (!ok || request.cacheSeconds < 0)
        return fail(Usage,
                    QStringLiteral("--cache-seconds wants a number of seconds, not ") + parser.value(o.cacheSeconds));
    request.idleMinutes = parser.value(o.idleMinutes).toInt(&ok);
    // Zero is refused here, because a session allowed no idle time could not last from one request
    // to the next.
    if (!ok || request.idleMinutes <= 0)
        return fail(Usage,
                    QStringLiteral("--idle-minutes wants a number of minutes, not ") + parser.value(o.idleMinutes));
    // The counts given as positive whole numbers, each with what it is.
    int numbers[6] = {};
    // The order of this table fixes the indexes used below: 0 threads, 1 seconds, 2 entries, 3
    // MiB, 4 and 5 the two connection limits. An option put in the middle shifts all that follow.
    // The text beside each option is the unit named in the error message.
    const std::pair<const QCommandLineOption*, const char*> counted[6] = {
        {&o.workers, "threads"},    {&o.statementTimeout, "seconds"},   {&o.cacheEntries, "entries"},
        {&o.cacheMegabytes, "MiB"}, {&o.maxConnections, "connections"}, {&o.maxPerAddress, "connections"}};
    // Ends at the first wrong number and names that option, its unit and what was typed, for
    // example "--workers wants a number of threads above 0, not x".
    for (int i = 0; i < 6; ++i) {
        numbers[i] = parser.value(*counted[i].first).toInt(&ok);
        if (!ok || numbers[i] <= 0)
            return fail(Usage, QStringLiteral("--%1 wants a number of %2 above 0, not %3")
                                   .arg(counted[i].first->names().constFirst(), QLatin1String(counted[i].second),
                                        parser.value(*counted[i].first)));
    }
    options.maxConnections = numbers[4];
    options.maxConnectionsPerAddress = numbers[5];
    request.workers.workers = numbers[0];
    request.workers.statementTimeout = std::chrono::seconds(numbers[1]);
    // Widened to 64 bits before multiplying: 64 MiB is 67108864 bytes and would fit an int, but
    // 2048 MiB is 2147483648 and would overflow it.
    request.cacheLimits = zks::web::CacheLimits{numbers[2], qint64(numbers[3]) * 1024 * 1024};

    const zks::Result<zks::web::TrustedProxies> proxies =
        zks::web::TrustedProxies::parse(parser.values(o.trustedProxy));
    if (!proxies)
        return fail(Usage, QStringLiteral("--trusted-proxy: ") + proxies.failure().text());
    request.proxies = *proxies;
    if (parser.isSet(o.targetSession)) {
        // The name is converted here just to check it, so a typing error ends with Usage before
        // the suite is started. The request keeps the text, which is what setDatabaseUse() and the
        // workers are given.
        if (const zks::Result<zks::TargetSession> target = zks::targetSessionFromName(parser.value(o.targetSession));
            !target)
            return fail(Usage, QStringLiteral("--target-session: ") + target.failure().text());
        request.targetSession = parser.value(o.targetSession);
    }
    if (parser.isSet(o.replacePassword) && !parser.isSet(o.addUser))
        return fail(Usage, QStringLiteral("--replace-password goes with --add-user NAME"));
    if (parser.isSet(o.addUser) && parser.isSet(o.removeUser))
        return fail(Usage, QStringLiteral("--add-user and --remove-user go one at a time"));
    // Set when the option is given, even with an empty name. main() then goes to manageUsers(),
    // where nameProblem() judges the name, instead of starting the server.
    if (parser.isSet(o.addUser))
        request.addUser = parser.value(o.addUser);
    if (parser.isSet(o.removeUser))
        request.removeUser = parser.value(o.removeUser);
    request.replacePassword = parser.isSet(o.replacePassword);
    return request;
}

/// Serves the stock of the suite's root until SIGINT or SIGTERM; the exit status.
int serveUntilStopped(QApplication& app, const sigset_t& stopSignals, const ServeRequest& request, zks::Suite& suite,
                      const zks::EntryEnvironment& environment)
{
    const zks::web::ListenOptions& options = request.listen;
    // Set before startUp(), so the suite starts with it. The workers do not inherit it from this
    // context: the same target session is passed to them again by the function given to the pool.
    suite.env().setDatabaseUse(zks::DatabaseUse::Reads, request.targetSession);
    if (const zks::Result<void> started = zks::batch::startUp(suite, -1); !started)
        return fail(EnvFailed, started.failure().text());
    zks::web::WebUsers users(suite.libs());
    // Unlike manageUsers(), a users file that does not exist ends the program here, since nobody
    // could sign in. From this point on each early return shuts the suite down first.
    if (const zks::Result<void> usable = users.usable(); !usable) {
        zks::batch::shutDown(suite);
        return fail(UsersFailed, usable.failure().text());
    }
    const zks::web::WebTexts texts(suite.libs());
    // The views and fields come from this context; counts, lists and files from the workers' own.
    zks::web::SuiteStockSource directory(suite);
    // The worker function below captures this by reference. Declared before the pool, it is
    // destroyed after it; the environment and the request belong to main() and live longer still.
    const QString root = zks::suite::rootPath(environment.root);
    zks::web::WorkerSource pool(
        directory, [&] { return zks::web::startSuiteWorker(root, environment, request.targetSession); },
        request.workers);
    // The workers are started before the port is opened, so a database they cannot use ends the
    // program before any browser gets a connection.
    if (const zks::Result<void> started = pool.start(); !started) {
        zks::batch::shutDown(suite);
        return fail(EnvFailed, started.failure().text());
    }
    // Completes a chain: the web application asks the cache, the cache asks the pool, and the pool
    // holds the directory. Each object refers to one declared above it, so the order of these
    // declarations must be kept. The steady clock keeps entries from ageing wrongly when the
    // system time is changed.
    zks::web::CachedSource cached(pool, std::chrono::seconds(request.cacheSeconds), &std::chrono::steady_clock::now,
                                  request.cacheLimits);
    zks::web::WebSessions sessions{std::chrono::minutes(request.idleMinutes)};
    zks::web::LoginThrottle::Limits limits;
    // Limits the checks by the memory one of them takes, so that many sign-ins at once cannot use
    // memory without bound. The help text shows the same figure.
    limits.checksAtOnce = zks::web::LoginThrottle::checksFitting(zks::web::WebUsers::checkMemoryBytes());
    zks::web::LoginThrottle throttle(limits);
    // The parts are given by position, so their order has to match the struct. The flag is true
    // when a certificate was given, that is, when the server speaks HTTPS.
    const zks::web::WebApp web(zks::web::WebApp::Parts{cached, users, texts, sessions, throttle, &suite.libs().log(),
                                                       !options.certificateFile.isEmpty(), request.proxies});
    // Served all the same: whoever runs the server hears of it once, and so does the log.
    if (!options.certificateFile.isEmpty())
        for (const QString& warning :
             zks::web::tlsFileWarnings(options.certificateFile, options.keyFile, QDateTime::currentDateTimeUtc())) {
            say(warning);
            suite.libs().log().write(1, QStringLiteral("zks_serve"), warning);
        }
    zks::web::HttpServer server(web, options);
    server.setAccessLog([](const QString& line) { say(line); });
    // Bound on this thread before the two threads below exist, so a failure can return directly
    // with no thread to join. The workers are already running by then and are stopped before the
    // suite is shut down.
    const zks::Result<int> port = server.bind();
    if (!port) {
        pool.stop();
        zks::batch::shutDown(suite);
        return fail(ListenFailed, port.failure().text());
    }
    // Prints the port bind() returned instead of the one asked for, and the scheme the server
    // really uses.
    say(QStringLiteral("listening on %1://%2:%3/")
            .arg(server.secure() ? QStringLiteral("https") : QStringLiteral("http"), options.address)
            .arg(*port));

    // Written by the serving thread and read by this one, hence atomic.
    std::atomic<bool> served{false};
    // The order matters: serve() has to return before the workers stop, because requests still
    // being answered need them. The flag comes last, so that the loop below goes on handling
    // events until both have ended.
    std::thread serving([&] {
        server.serve();
        pool.stop();
        served = true;
    });
    std::thread stopper([&] {
        int signal = 0;
        // Works because main() blocked both signals before any thread was started: a signal stays
        // pending until it is taken here. One sent during startup is therefore not lost, but acted
        // on as soon as this thread runs.
        sigwait(&stopSignals, &signal);
        say(QStringLiteral("stopping on signal %1").arg(signal));
        server.stop();
        // Queued, so quit() runs on the application's own thread. As a posted event it also
        // survives a signal that arrives before app.exec() has begun, when a direct call to quit()
        // would have no effect.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    // Requests under way may still wait for this thread (it draws the charts): answer them until the server and
    // the workers have ended.
    while (!served)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Both threads use objects of this function by reference, so they have to be joined before it
    // returns; a std::thread destroyed unjoined would also end the process. The suite is shut down
    // after that, when neither of them can still use it.
    serving.join();
    stopper.join();
    zks::batch::shutDown(suite);
    return Ok;
}

} // namespace

// Prepares the process, reads the command line and then goes one of two ways: a change to the
// users file, or the server until a signal stops it. The steps before QApplication have to stay
// there, because Qt reads the platform name when the application is created and threads inherit
// the signal mask of the thread that starts them.
int main(int argc, char** argv)
{
    zks::EntryEnvironment::provideRuntimeFolder();
    // The server draws its charts off screen; it never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // SIGINT and SIGTERM are taken by one thread of ours (serveUntilStopped()), never by the request threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocks the signals for this thread and for those started from it later, the threads of Qt
    // and of the server included. A thread started before this line could still receive SIGINT and
    // end the process without the orderly stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_serve"));
    const std::variant<ServeRequest, int> read = readCommandLine(QApplication::arguments());
    // Holds a status when the command line already ended the program, before the environment is
    // read or a suite is made.
    if (const int* end = std::get_if<int>(&read))
        return *end;
    // Refers into the variant above, which lives until main() returns and so outlasts the server
    // that uses the request.
    const ServeRequest& request = std::get<ServeRequest>(read);

    const zks::EntryEnvironment environment = zks::EntryEnvironment::fromProcess();
    zks::Suite suite(zks::suite::rootPath(environment.root), environment);
    // Goes without startUp(), so a user can be added or removed while the database is down or
    // before it is set up.
    if (request.addUser || request.removeUser)
        return manageUsers(suite.libs(), request.addUser.value_or(QString()), request.removeUser.value_or(QString()),
                           request.replacePassword);
    return serveUntilStopped(app, stopSignals, request, suite, environment);
}
