// vantorell-admin: command-line administration of a Vantorell CRM database.
//
//   vantorell-admin create-db FILE [--language ru|en|russian|english] [--password-file F | --password-stdin]
//
// creates a new database with an administrator worker and the starter rows
// every section needs, named in the language (default: the language of
// Settings.ini beside the tool, else that of the system locale). The password comes from
// the first line of F, from the first line of the standard input, or, when no
// option is given, is asked for twice on the terminal without echo.
//
//   vantorell-admin create-db --server [--language ru|en|russian|english] [--password-file F | --password-stdin]
//
// creates the same on a database server: the connection string
// ("Provider=PostgreSQL;Host=...;Database=...;User ID=...;Password=...") is the
// first line of the standard input, never the command line (others can read
// it); with --password-stdin the administrator password is the second line.
//
//   vantorell-admin secure-connection [--settings INI] [--output FILE]
//
// writes SecuredConnection.rsa: the connection string from the first line of
// the standard input (never the command line, which others can read),
// encrypted with the key seeds of Settings.ini [SecuredConnection]. Both files
// default to the folder of the tool, which is the program's.

#include "app/DatabaseCreator.h"
#include "shell/StarterData.h"
#include "core/SecuredConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionDefaults.h"
#include "platform/db/PgText.h"
#include "platform/db/ServerSilentError.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/Localization.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The tool has no wait window to cancel a wait in: a database server that
// answers nothing at all (neither the statement's session nor a fresh one
// the data layer asks on meanwhile) for as long as a connection may take to
// open is given up on, instead of waiting out each statement's command
// time-out in turn. A server busy with a long statement still answers the
// fresh session and is waited for.
class SilentServerLimit final : public vcrm::pg::AnswerMonitor
{
public:
    explicit SilentServerLimit(int seconds)
        : m_seconds(seconds)
    {
    }

    bool waiting(qint64, qint64 unansweredMs, const QString& database) override
    {
        if (unansweredMs < qint64(m_seconds) * 1000)
            return false;
        m_silent = database;
        return true;
    }

    // The server given up on, if any.
    const QString& silentServer() const { return m_silent; }
    int seconds() const { return m_seconds; }

private:
    int m_seconds;
    QString m_silent;
};

SilentServerLimit& serverLimit()
{
    static SilentServerLimit limit(vcrm::defaultConnectionTimeouts().connect);
    return limit;
}

void printError(const QString& message)
{
    std::fprintf(stderr, "vantorell-admin: %s\n", message.toLocal8Bit().constData());
}

void printUsage()
{
    std::fprintf(stderr, "Usage: vantorell-admin create-db FILE [--language ru|en|russian|english] [--password-file F | --password-stdin]\n"
                         "Creates a new database FILE with the administrator \"%s\". Without an option\n"
                         "the administrator password is asked for on the terminal. Its starter rows\n"
                         "(dictionaries, section actions, filters, group names) are in the language\n"
                         "given, by default that of Settings.ini beside the tool, else the system's.\n"
                         "\n"
                         "Usage: vantorell-admin create-db --server [--language ru|en|russian|english] [--password-file F | --password-stdin]\n"
                         "The same on a database server named by the connection string on the first\n"
                         "line of the standard input (the password, with --password-stdin, follows).\n"
                         "\n"
                         "Usage: vantorell-admin secure-connection [--settings INI] [--output FILE]\n"
                         "Writes the connection string read from the first line of the standard input\n"
                         "encrypted into FILE (default: SecuredConnection.rsa beside the program), with\n"
                         "the key seeds KeyNumber and KeyText of the section [SecuredConnection] of INI\n"
                         "(default: Settings.ini beside the program).\n",
                 vcrm::DatabaseCreator::administratorName().toLocal8Bit().constData());
}

QString withoutLineEnd(QString line)
{
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

QString passwordFromFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw vcrm::Error(QStringLiteral("Cannot read the password file \"%1\": %2").arg(file, f.errorString()));
    return withoutLineEnd(QString::fromUtf8(f.readLine()));
}

std::optional<QString> readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    return withoutLineEnd(QString::fromLocal8Bit(line.data(), qsizetype(line.size())));
}

QString passwordFromStdin()
{
    const std::optional<QString> line = readLine();
    if (!line)
        throw vcrm::Error(QStringLiteral("No password on the standard input"));
    return *line;
}

// The terminal's settings while echo is off, restored on exit and on Ctrl+C.
termios g_savedTerminal;

void restoreTerminalAndQuit(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    ::_exit(128 + signal);
}

std::optional<QString> promptWithoutEcho(const char* prompt)
{
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios silent = g_savedTerminal;
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    const std::optional<QString> line = readLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::fprintf(stderr, "\n");
    return line;
}

QString passwordFromTerminal()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        throw vcrm::Error(QStringLiteral("No terminal to ask for the administrator password on; "
                                         "give it with --password-stdin or --password-file F"));
    std::signal(SIGINT, restoreTerminalAndQuit);
    std::signal(SIGTERM, restoreTerminalAndQuit);
    const std::optional<QString> first = promptWithoutEcho("Administrator password: ");
    const std::optional<QString> second = promptWithoutEcho("Repeat the password: ");
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!first || !second)
        throw vcrm::Error(QStringLiteral("No password was entered"));
    if (*first != *second)
        throw vcrm::Error(QStringLiteral("The two passwords differ"));
    return *first;
}

// The language a new database is named in: the program's setting beside the
// tool, else the system locale's (Russian or else English).
int defaultLanguage()
{
    const vcrm::IniFile settings(vcrm::applicationFilePath(QStringLiteral("Settings.ini")));
    const QString setting = settings.readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString());
    if (const std::optional<int> language = vcrm::languageOfName(setting))
        return *language;
    return QLocale::system().language() == QLocale::Russian ? vcrm::Dictionary::Russian : vcrm::Dictionary::English;
}

int createServerDatabase(const std::optional<QString>& passwordFile, bool passwordStdin, int language)
{
    std::optional<QString> connectionString;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0)
        connectionString = promptWithoutEcho("Connection string: "); // it holds a password
    else
        connectionString = readLine();
    if (!connectionString || connectionString->trimmed().isEmpty())
        throw vcrm::Error(QStringLiteral("No connection string on the standard input"));
    const QString password = passwordFile ? passwordFromFile(*passwordFile)
                             : passwordStdin ? passwordFromStdin()
                                             : passwordFromTerminal();
    vcrm::pg::setAnswerMonitor(&serverLimit());
    vcrm::DatabaseCreator::createOnServer(*connectionString, password, language);
    const QString database = vcrm::Connection::connectionValue(*connectionString, QStringLiteral("Database"));
    std::printf("Created the database %s on the server; log in as \"%s\".\n", database.toLocal8Bit().constData(),
                vcrm::DatabaseCreator::administratorName().toLocal8Bit().constData());
    return 0;
}

int createDatabase(const QStringList& args)
{
    QString file;
    std::optional<QString> passwordFile;
    bool passwordStdin = false;
    bool server = false;
    std::optional<QString> languageCode;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--server")) {
            server = true;
        } else if (arg == QLatin1String("--language") && i + 1 < args.size()) {
            languageCode = args.at(++i);
        } else if (arg == QLatin1String("--password-stdin")) {
            passwordStdin = true;
        } else if (arg == QLatin1String("--password-file") && i + 1 < args.size()) {
            passwordFile = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            printUsage();
            return kExitUsage;
        } else {
            file = arg;
        }
    }
    if (file.isEmpty() == !server || (passwordStdin && passwordFile)) {
        printUsage();
        return kExitUsage;
    }
    int language = 0;
    if (languageCode) {
        const std::optional<int> known = vcrm::languageOfName(*languageCode);
        if (!known) {
            printError(QStringLiteral("Unknown language \"%1\"; --language takes one of: %2")
                           .arg(*languageCode, vcrm::languageNames()));
            return kExitUsage;
        }
        language = *known;
    } else {
        language = defaultLanguage();
    }
    // the comments of the sections' starter scripts come from the dictionary
    vcrm::Dictionary::instance().load(vcrm::Dictionary::defaultFileName());
    if (server)
        return createServerDatabase(passwordFile, passwordStdin, language);
    const QString password = passwordFile ? passwordFromFile(*passwordFile)
                             : passwordStdin ? passwordFromStdin()
                                             : passwordFromTerminal();
    vcrm::DatabaseCreator::create(file, password, language);
    std::printf("Created the database %s; log in as \"%s\".\n", file.toLocal8Bit().constData(),
                vcrm::DatabaseCreator::administratorName().toLocal8Bit().constData());
    return 0;
}

int secureConnection(const QStringList& args)
{
    QString settingsFile = vcrm::applicationFilePath(QStringLiteral("Settings.ini"));
    QString output = vcrm::applicationFilePath(QString::fromLatin1(vcrm::kSecuredConnectionFile));
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--settings") && i + 1 < args.size()) {
            settingsFile = args.at(++i);
        } else if (arg == QLatin1String("--output") && i + 1 < args.size()) {
            output = args.at(++i);
        } else {
            printUsage();
            return kExitUsage;
        }
    }
    // the messages are keys of the program's dictionary; shown in English
    vcrm::Dictionary::instance().load(vcrm::Dictionary::defaultFileName());
    const std::optional<QString> connectionString = readLine();
    if (!connectionString || connectionString->trimmed().isEmpty())
        throw vcrm::Error(QStringLiteral("No connection string on the standard input"));
    const vcrm::IniFile settings(settingsFile);
    vcrm::WriteSecuredConnectionFile(output, *connectionString, settings);
    std::printf("Wrote %s; set [Connection] ConnectionString=SECURED in %s to use it.\n",
                output.toLocal8Bit().constData(), settingsFile.toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    try {
        if (command == QLatin1String("create-db"))
            return createDatabase(args);
        if (command == QLatin1String("secure-connection"))
            return secureConnection(args);
        printUsage();
        return kExitUsage;
    } catch (const vcrm::Error& e) {
        if (const SilentServerLimit& limit = serverLimit(); !limit.silentServer().isEmpty()) {
            // the data layer's text speaks of a next action the tool never takes
            printError(QStringLiteral("The database server \"%1\" did not answer for %2 s; the tool gave up waiting for it")
                           .arg(limit.silentServer(), QString::number(limit.seconds())));
            return kExitFailure;
        }
        printError(e.message());
        return kExitFailure;
    }
}
