// A running transport, a client that keeps what it is given, and an origin for them to talk to.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/ICurl.h"
#include "support/Origin.h"
#include "support/Platform.h"
#include "support/Wait.h"
#include "util/DashCodes.h"
#include "util/DashSettingMgr.h"

namespace nettest {

using namespace Dashcommon;
using namespace testsupport;
using namespace std::chrono_literals;

inline std::string RandomBytes(size_t size)
{
    std::mt19937 random(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

struct Ask {
    Ask(std::string askedUrl, std::string askedRange = "") : url(std::move(askedUrl)), range(std::move(askedRange)) {}

    std::string url;
    std::string range;
    uintptr_t id = ID_FRAGMENT_VIDEO;
    bool conditional = false;
    bool noBandwidthSample = false;
    bool timing = false;
    bool head = false;
    bool debug = false;
};

// A completed slot, copied out before it was given back.
struct Fetched {
    int code = 0;
    int rawCode = 0;
    int status = 0;
    unsigned retry = 0;
    uint64_t total = 0;
    int64_t resourceLength = 0;
    long serverDate = 0;
    std::string body;
    std::string headerText;
};

class TransportFixture : public testing::Test, private ICurlCB {
protected:
    TransportFixture()
    {
        SetTimeout(kDeadline.count());
        Restart();
    }
    ~TransportFixture() override { curl->Quit(); }

    void Restart(IBandwidthPredictor* predictor = nullptr)
    {
        curl = CreateCurl();
        curl->Init(this, predictor, &settings);
        curl->StartLoop();
    }

    void SetTimeout(int64_t seconds)
    {
        settings.UpdateSettingJson(R"({"streaming":{"maxConnectionTimeout":)" + std::to_string(seconds) + "}}");
    }

    void Answer(std::function<void(Response&)> change)
    {
        origin.SetHook([change](const Request&, Response& response) { change(response); });
    }

    int TryStart(const Ask& ask, UnitObject*& unit)
    {
        return curl->BeginDownload2(curl->GetRequestKey(), ask.url, ask.range, ask.conditional, unit,
                                    ask.noBandwidthSample, reinterpret_cast<void*>(ask.id), ask.timing, ask.head,
                                    ask.debug, "tag");
    }

    UnitObject* Start(const Ask& ask)
    {
        UnitObject* unit = nullptr;
        if (TryStart(ask, unit) != 0) throw std::runtime_error("cannot start " + ask.url);
        return unit;
    }

    // Through the other start, which knows the report flag.
    UnitObject* StartText(const std::string& text, bool report = false)
    {
        UnitObject* unit = nullptr;
        curl->BeginDownload(curl->GetRequestKey(), text, false, unit, true, nullptr, false, false, report, true);
        return unit;
    }

    UnitObject* Completed()
    {
        int code = 0;
        return curl->GetCompleted(code, m_serverDate);
    }

    // Waits for the next transfer to complete.
    Fetched Finish()
    {
        UnitObject* unit = nullptr;
        if (!WaitUntil([&] { return (unit = Completed()) != nullptr; })) throw std::runtime_error("nothing completes");
        return End(unit);
    }

    Fetched End(UnitObject* unit)
    {
        Fetched fetched{unit->code,           unit->rawCode, unit->httpStatus, unit->retry,     unit->total,
                        unit->resourceLength, m_serverDate,  Body(unit),       unit->headerText};
        EXPECT_EQ(curl->GetPos(unit), fetched.body.size());
        EXPECT_EQ(curl->EndDownload(unit), fetched.code);
        return fetched;
    }

    Fetched Fetch(const Ask& ask)
    {
        Start(ask);
        return Finish();
    }

    std::string Body(UnitObject* unit)
    {
        const CurlItemLock lock(*curl);
        return m_bodies[unit];
    }

    // Decides whether an offer is taken; it runs under the transport's lock.
    void OnOffer(std::function<bool(UnitObject*)> takes)
    {
        const CurlItemLock lock(*curl);
        m_takes = std::move(takes);
    }

    FakeDeviceRoot device;
    dashengine::DashSettingMgr settings;
    Origin origin;
    std::vector<std::string> redirects;
    std::vector<long long> timings;
    std::unique_ptr<ICurl> curl;

private:
    int OnPrepare(UnitObject* unit) override
    {
        m_bodies[unit].clear();
        return 0;
    }

    int OnTransfer(UnitObject* unit, int, const unsigned char* data, unsigned size) override
    {
        EXPECT_FALSE(curl->IsPause(unit));
        EXPECT_LE(size, 16384u);
        if (m_takes && !m_takes(unit)) return 1;
        m_bodies[unit].append(reinterpret_cast<const char*>(data), size);
        return 0;
    }

    void OnRedirect(UnitObject*, const std::string& url) override { redirects.push_back(url); }
    void onTiming(long long serverDate) override { timings.push_back(serverDate); }

    std::map<UnitObject*, std::string> m_bodies;
    std::function<bool(UnitObject*)> m_takes;
    long m_serverDate = 0;
};

}  // namespace nettest
