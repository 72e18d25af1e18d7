#include "platform/script/ScriptMemory.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptOps.h"
#include "platform/store/FileIo.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace vcrm::script {

namespace {

// Allocations noted since the last check that make the next check due at once.
constexpr qint64 kBurstBytes = qint64(8) << 20;
// The shortest time between two checks at checkpoints.
constexpr qint64 kCheckIntervalMs = 10;

struct RunMemory
{
    bool watching = false;
    bool started = false; // the starting figure is taken
    qint64 limit = 0;     // bytes; 0 for none
    qint64 baseline = 0;
    qint64 pending = 0;
    qint64 lastCheckMs = 0;
};

thread_local RunMemory t_run;

// The process's resident memory in bytes, -1 when the system does not tell.
qint64 residentBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[128];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    buffer[n] = 0;
    char* end = nullptr;
    std::strtoll(buffer, &end, 10); // total size
    const long long pages = std::strtoll(end, nullptr, 10);
    return qint64(pages) * qint64(sysconf(_SC_PAGESIZE));
}

// The limit in bytes from the settings, read again only when the file changed.
qint64 memoryLimitBytes()
{
    static std::mutex mutex;
    static bool cached = false;
    static QString cachedFile;
    static FileStamp cachedStamp;
    static qint64 cachedBytes = 0;

    const QString file = Registry::defaultFileName();
    const FileStamp stamp = FileStamp::of(file);
    std::lock_guard<std::mutex> lock(mutex);
    if (cached && file == cachedFile && stamp == cachedStamp)
        return cachedBytes;
    qint64 megabytes = kDefaultMemoryLimitMb;
    try {
        Registry settings(file);
        if (settings.openKey(memoryLimitKey(), false) && settings.valueExists(memoryLimitValueName()))
            megabytes = settings.readInteger(memoryLimitValueName());
    } catch (const Error&) {
        // a value of another type: the default holds
    }
    cached = true;
    cachedFile = file;
    cachedStamp = stamp;
    cachedBytes = megabytes > 0 ? megabytes << 20 : 0;
    return cachedBytes;
}

void checkNow()
{
    RunMemory& r = t_run;
    r.pending = 0;
    const qint64 resident = residentBytes();
    if (resident < 0)
        return;
    if (!r.started) {
        r.started = true;
        r.limit = memoryLimitBytes();
        r.baseline = resident;
        return;
    }
    if (r.limit > 0 && resident - r.baseline > r.limit)
        halt(QStringLiteral("EOutOfMemory"),
             TranslateText(QStringLiteral("The script needs more memory than its limit of %1 MB")).arg(r.limit >> 20), false);
}

} // namespace

QString memoryLimitKey()
{
    return QStringLiteral("\\Software\\Vantorell\\Q&R\\Options\\Script");
}

QString memoryLimitValueName()
{
    return QStringLiteral("MemoryLimitMB");
}

MemoryWatch::MemoryWatch() : m_owner(!t_run.watching)
{
    if (m_owner) {
        t_run = RunMemory();
        t_run.watching = true;
    }
}

MemoryWatch::~MemoryWatch()
{
    if (m_owner)
        t_run.watching = false;
}

void MemoryWatch::checkpoint(qint64 elapsedMs)
{
    RunMemory& r = t_run;
    if (!r.watching || (r.started && elapsedMs - r.lastCheckMs < kCheckIntervalMs))
        return;
    r.lastCheckMs = elapsedMs;
    checkNow();
}

void noteAllocation(qint64 bytes)
{
    RunMemory& r = t_run;
    if (!r.watching)
        return;
    r.pending += bytes;
    if (r.pending >= kBurstBytes)
        checkNow();
}

} // namespace vcrm::script
