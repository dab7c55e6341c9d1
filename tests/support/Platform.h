// Scoped control of the platform stand-ins: the log, the clock, the device's paths and its two services.
// For tests that link dash::platform, directly or through a later layer. One object of each kind at a time.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/StandIns.h"
#include "support/Files.h"

namespace testsupport {

// Collects the log lines of all threads.
class LogCapture {
public:
    LogCapture()
    {
        dashplatform::standins::SetLogListener([this](const dashplatform::standins::LogLine& line) {
            const std::lock_guard guard(m_lock);
            m_lines.push_back(line.text);
        });
    }
    ~LogCapture() { dashplatform::standins::SetLogListener({}); }

    std::vector<std::string> Lines() const
    {
        const std::lock_guard guard(m_lock);
        return m_lines;
    }

    // The number of lines that hold the text.
    size_t Count(const std::string& text) const
    {
        const std::lock_guard guard(m_lock);
        return std::count_if(m_lines.begin(), m_lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    bool Contains(const std::string& text) const { return Count(text) > 0; }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Makes the wall clock stand still until the test moves it.
class FakeClock {
public:
    explicit FakeClock(int64_t nowMs = 1656374400000) { Set(nowMs); }
    ~FakeClock() { dashplatform::standins::SetWallClockMs(std::nullopt); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Set(int64_t nowMs)
    {
        m_nowMs = nowMs;
        dashplatform::standins::SetWallClockMs(nowMs);
    }
    void Advance(int64_t ms) { Set(m_nowMs + ms); }
    int64_t NowMs() const { return m_nowMs; }

private:
    int64_t m_nowMs = 0;
};

// Points the device's fixed paths into a scratch folder that has a /tmp. It works through the environment, so it
// reaches the shared library too; create it before any thread starts.
class FakeDeviceRoot {
public:
    FakeDeviceRoot()
    {
        Write("/tmp/.keep", "");
        setenv(dashplatform::standins::kDeviceRootVariable, m_root.Path().c_str(), 1);
    }
    ~FakeDeviceRoot() { unsetenv(dashplatform::standins::kDeviceRootVariable); }

    std::string PathOf(const std::string& devicePath) const { return m_root.Path() + devicePath; }
    void Write(const std::string& devicePath, const std::string& content) { WriteFile(PathOf(devicePath), content); }

private:
    TempDir m_root;
};

// Sets the answers of the system-information and video-resource services.
class FakeDeviceServices {
public:
    FakeDeviceServices(std::optional<int> systemInfoValue, dashplatform::standins::VideoCategoryJudge judge = {})
    {
        dashplatform::standins::SetSystemInfoValue(systemInfoValue);
        dashplatform::standins::SetVideoCategoryJudge(std::move(judge));
    }
    ~FakeDeviceServices()
    {
        dashplatform::standins::SetSystemInfoValue(std::nullopt);
        dashplatform::standins::SetVideoCategoryJudge({});
    }
    FakeDeviceServices(const FakeDeviceServices&) = delete;
    FakeDeviceServices& operator=(const FakeDeviceServices&) = delete;
};

}  // namespace testsupport
