#include "util/DashThread.h"

#include <memory>
#include <utility>

#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// Owned by the thread, which may outlive its Thread object once detached.
struct Job {
    Thread::Routine routine;
    void* argument;
};

void* RunJob(void* ownedJob)
{
    const Job job = *std::unique_ptr<Job>(static_cast<Job*>(ownedJob));
    while (job.routine(job.argument)) {
    }
    return nullptr;
}

}  // namespace

bool Thread::Create(Routine routine, void* argument)
{
    Detach();
    auto job = std::make_unique<Job>(Job{routine, argument});
    if (const int error = pthread_create(&m_handle, nullptr, RunJob, job.get())) {
        DASH_LOG("thread::create => fail, %d", error);
        return false;
    }
    job.release();
    m_running = true;
    return true;
}

bool Thread::Join(void** result)
{
    if (!std::exchange(m_running, false)) return true;
    const int error = pthread_join(m_handle, result);
    if (error) DASH_LOG("thread::join => fail, %d", error);
    return error == 0;
}

bool Thread::Detach()
{
    if (!std::exchange(m_running, false)) return true;
    const int error = pthread_detach(m_handle);
    if (error) DASH_LOG("thread::detach => fail, %d", error);
    return error == 0;
}

}  // namespace Dashcommon
