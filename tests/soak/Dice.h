// Random choices that a name decides, the same on every machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <random>
#include <string>

namespace soak {

class Dice {
public:
    explicit Dice(const std::string& name)
    {
        std::seed_seq seed(name.begin(), name.end());
        m_engine.seed(seed);
    }

    int Below(size_t limit) { return static_cast<int>(m_engine() % limit); }
    int Between(int least, int most) { return least + Below(most - least + 1); }
    bool Percent(int chance) { return Below(100) < chance; }
    std::chrono::milliseconds UpTo(std::chrono::milliseconds most)
    {
        return std::chrono::milliseconds(Between(0, static_cast<int>(most.count())));
    }

    // From 1 to `most`, with small values as likely as large ones: a cut inside a box header as one inside the media.
    int AnyMagnitude(size_t most)
    {
        int bits = 0;
        while ((size_t{1} << bits) < most) ++bits;
        return 1 + Below(std::clamp<size_t>(most, 1, size_t{1} << Between(0, bits)));
    }

    template <typename T>
    T OneOf(std::initializer_list<T> values)
    {
        return values.begin()[Below(values.size())];
    }

private:
    std::mt19937 m_engine;
};

}  // namespace soak
