// A BaseURL element, and the choice among several of them with failover (DVB-DASH multi-CDN).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct BaseURLType {
    enum class State : uint32_t { Free = 0, Chosen = 1, Blacklisted = 2 };

    BaseURLType() = default;
    explicit BaseURLType(std::string url) : m_url(std::move(url)) {}

    // The entry in use. When there is none yet, sorts the list and marks one of the best priority, picked by weight.
    // An empty record when nothing can be picked.
    static BaseURLType selectBaseURL(std::vector<BaseURLType>& list);
    // Blacklists the chosen entry and every free one that shares its service location or its priority. An entry that
    // names no service location counts as the location of its own URL.
    static void blacklistChosenBaseURL(std::vector<BaseURLType>& list);
    static bool ifAlternativeBaseURLExsits(const std::vector<BaseURLType>& list);
    // Each entry of `target` takes the state of the same entry in `source`.
    static void updateBaseURLs(std::vector<BaseURLType>& target, const std::vector<BaseURLType>& source);
    static std::string getChosenServiceLocation(const std::vector<BaseURLType>& list);
    // Ascending priority, blacklisted entries last.
    static bool compare_priority(const BaseURLType& a, const BaseURLType& b);

    std::string m_url;
    uint32_t m_priority = 1;  // lower is preferred
    uint32_t m_weight = 1;
    std::string m_serviceLocation;
    double m_availabilityTimeOffset = 0.0;  // seconds
    bool m_availabilityTimeComplete = true;
    State m_state = State::Free;
};
