// Spoils an origin's answers at random, and knows which errors that entitles an engine to.
#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "soak/Dice.h"
#include "support/Origin.h"

namespace soak {

// Faults are of two sorts. Passing ones never come often enough in a row to use up the engine's retries, so they
// excuse nothing. An outage, which only some networks have, fails every segment until it is ended.
class BadNetwork {
public:
    // The name decides the fate of each request for a path, in whatever order the paths are asked for.
    explicit BadNetwork(std::string name);

    void Spoil(const testsupport::Request& request, testsupport::Response& response);

    // Each spoilt manifest excuses one.
    bool ExcusesFailedOpens(int code, int count) const;
    bool ExcusesFailedPull(int code) const;
    void EndOutage();

    int Faults() const;

private:
    bool IsDown() const { return m_outageAfter && m_segmentRequests > *m_outageAfter; }
    void Hamper(Dice& dice, size_t bytes, testsupport::Response& response) const;

    const std::string m_name;
    int m_delayPercent;
    int m_ignoreRangePercent;
    int m_chunkedPercent;
    int m_faultPercent;

    mutable std::mutex m_lock;         // guards the rest
    std::optional<int> m_outageAfter;  // so many segment requests
    int m_segmentRequests = 0;
    int m_faults = 0;
    int m_manifestFaults = 0;
    std::map<std::string, int> m_faultsInARow;  // by path
};

}  // namespace soak
