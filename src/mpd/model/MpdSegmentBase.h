// The three ways in which a manifest describes segments, and the arithmetic between segment numbers and times.
// Times are microseconds from the Period's start; `periodDurUs` is negative while the Period's end is unknown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mpd/model/MpdSegmentTimeline.h"
#include "mpd/model/MpdUrlTemplate.h"

class Representation;
class SegmentList;
class SegmentTemplate;
class SingleSegmentBase;

// From getSegmentNum: no segment can be named. From getLastSegmentNum: the segments have no known end.
constexpr int32_t kNoSegment = -1;

struct RangedUrl {
    std::string m_range;
    std::string m_sourceURL;
};

struct SegmentURLType {
    std::string m_media;
    std::string m_mediaRange;
};

class SegmentBase {
public:
    virtual ~SegmentBase() = default;

    virtual std::unique_ptr<SegmentBase> clone() const = 0;
    // A Representation of the matching kind, with a copy of this description.
    virtual std::unique_ptr<Representation> createRepresentation() const = 0;

    // The description as the named kind; null when it is of another kind, or null itself.
    static const SingleSegmentBase* asSingleSegmentBase(const SegmentBase* description);
    static const SegmentTemplate* asSegmentTemplate(const SegmentBase* description);
    static const SegmentList* asSegmentList(const SegmentBase* description);

    bool getInitialization(RangedUrl& out) const;
    // Where in the media the Period begins: media time = this + time in the Period.
    int64_t presentationTimeOffsetUs() const;

    int64_t m_timescale = 1;
    uint64_t m_presentationTimeOffset = 0;
    double m_availabilityTimeOffset = 0.0;  // seconds
    bool m_availabilityTimeComplete = true;
    RangedUrl m_initialization;
    bool m_hasInitialization = false;

private:
    virtual const SingleSegmentBase* asSingleSegmentBaseImpl() const { return nullptr; }
    virtual const SegmentTemplate* asSegmentTemplateImpl() const { return nullptr; }
    virtual const SegmentList* asSegmentListImpl() const { return nullptr; }
};

// One media file that carries its own index.
class SingleSegmentBase final : public SegmentBase {
public:
    std::unique_ptr<SegmentBase> clone() const override;
    std::unique_ptr<Representation> createRepresentation() const override;

    std::string getIndexRange() const { return m_indexRange; }

    bool m_hasIndexRange = false;
    std::string m_indexRange;

private:
    const SingleSegmentBase* asSingleSegmentBaseImpl() const override { return this; }
};

// Numbered segments, timed by a common duration or else by a timeline. A description that cannot be timed (timescale
// 0, neither duration nor nodes) has no segments, and neither has a number whose time would overflow.
class MultiSegmentBase : public SegmentBase {
public:
    int32_t getFirstSegmentNum() const;
    // One below the first number when there are no segments.
    virtual int32_t getLastSegmentNum(int64_t periodDurUs) const = 0;
    // The segment that started last at or before `timeUs`, or the first one; kNoSegment when there is none.
    int32_t getSegmentNum(int64_t timeUs, int64_t periodDurUs) const;
    virtual bool hasSegment(int32_t num) const;
    // Past the end of a timeline, the start of its last segment. Otherwise both answer 0 for no such segment.
    int64_t getSegmentTimeUs(int32_t num) const;
    int64_t getSegmentDurationUs(int32_t num, int64_t periodDurUs) const;
    float getMaxSegmentDuration() const;  // ms

    bool checkIfContainSegmentTimeline() const { return m_hasSegmentTimeline; }
    // Repeats an open-ended last S of the timeline up to the Period's end.
    void closeTimeline(int64_t periodDurUs);

    int64_t m_duration = 0;  // timescale units; 0 when not given
    int64_t m_startNumber = 1;
    SegmentTimeline m_segmentTimeline;
    bool m_hasSegmentTimeline = false;

protected:
    bool usesTimeline() const { return m_hasSegmentTimeline && m_duration == 0; }
    // Of the first segment still known: a timeline may have let go of old ones.
    int64_t firstNumber() const;
    bool canBeTimed() const;
    int32_t lastOf(int64_t segmentCount) const;

private:
    std::optional<int64_t> findSegmentTimeUs(int64_t num) const;
};

class SegmentList final : public MultiSegmentBase {
public:
    std::unique_ptr<SegmentBase> clone() const override;
    std::unique_ptr<Representation> createRepresentation() const override;

    int32_t getLastSegmentNum(int64_t periodDurUs) const override;
    bool hasSegment(int32_t num) const override;
    // False, with nothing written, for no such segment.
    bool getSegmentRefUrl(int32_t num, std::string& media, std::string& mediaRange) const;
    void getInitializationRefUrl(std::string& url, std::string& range) const;

    std::vector<SegmentURLType> m_segmentURLs;

private:
    const SegmentList* asSegmentListImpl() const override { return this; }
};

class SegmentTemplate final : public MultiSegmentBase {
public:
    std::unique_ptr<SegmentBase> clone() const override;
    std::unique_ptr<Representation> createRepresentation() const override;

    int32_t getLastSegmentNum(int64_t periodDurUs) const override;
    // Empty for no such segment.
    std::string getSegmentRefUrl(const std::string& representationId, uint32_t bandwidth, int32_t num) const;
    std::string getInitializationRefUrl(const std::string& representationId, uint32_t bandwidth) const;

    // Takes in a refreshed timeline. Segments keep their numbers; only an empty timeline adopts the new numbering.
    void updateSegmentTimeline(const SegmentTemplate& newer);
    // Lets go of the timeline's segments that end before the time, counted from the Period's start. The others keep
    // their numbers.
    void forgetSegmentsBefore(int64_t timeUs);

    UrlTemplate m_mediaTemplate;
    UrlTemplate m_initializationTemplate;

private:
    const SegmentTemplate* asSegmentTemplateImpl() const override { return this; }
};
