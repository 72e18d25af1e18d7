// Another instance of the program in the middle of writing the user's
// settings: holds the settings file's lock (as the settings store takes it)
// from "held" on its output until a line comes on its input or the input
// closes.
#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_lock_holder SETTINGS-FILE\n");
        return 2;
    }
    QLockFile lock(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".lock"));
    if (!lock.tryLock(30000)) {
        std::fprintf(stderr, "the lock was not had: %d\n", int(lock.error()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    lock.unlock();
    return 0;
}
