// The latest throughput samples, in bit/s. When it is full, a new sample overwrites the oldest.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace Dashcommon {

class SampleRing {
public:
    void Push(int bps)
    {
        m_samples[m_sampleIndex] = bps;
        m_sampleIndex = (m_sampleIndex + 1) % kCapacity;
        m_sampleNum = std::min(m_sampleNum + 1, kCapacity);
    }

    uint32_t Size() const { return m_sampleNum; }

    // Age 0 is the newest sample. The age must be below Size().
    int Newest(uint32_t age = 0) const { return m_samples[(m_sampleIndex + kCapacity - 1 - age) % kCapacity]; }

private:
    static constexpr uint32_t kCapacity = 50;

    std::array<int, kCapacity> m_samples{};
    uint32_t m_sampleNum = 0;
    uint32_t m_sampleIndex = 0;
};

}  // namespace Dashcommon
