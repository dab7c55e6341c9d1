// What one parse may spend on things that a few bytes of manifest can multiply: whatever a level hands down to each of
// its children. Everything else grows only with the text and is not counted; so does a timeline, which holds each S
// as one run whatever its repeat count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "mpd/model/MpdRepresentation.h"

namespace mpdparser {

// A reader's false can be outvoted by its next sibling, so a spent budget unwinds to the parser's entry instead, where
// it is caught together with a real lack of memory.
struct BudgetExceeded : std::bad_alloc {};

// Each call comes before the work that it pays for, and throws BudgetExceeded. Nothing is given back, which bounds the
// time as well.
class ParseBudget {
public:
    explicit ParseBudget(size_t textBytes);

    void SpendBytes(uint64_t bytes);

    void SpendOnCopy(const std::vector<BaseURLType>& baseUrls);
    void SpendOnCopy(const RepresentationBase& common);
    // May be null. A timeline costs its runs, not its segments: a repeat count multiplies nothing.
    void SpendOnCopy(const SegmentBase* description);

private:
    uint64_t m_bytesLeft;
};

}  // namespace mpdparser
