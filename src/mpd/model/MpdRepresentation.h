// One encoded version of a media component, which answers each of its segments with a URL and a byte range.
// Times are microseconds from the Period's start; `periodDurUs` is negative while the Period's end is unknown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpd/model/MpdBaseURL.h"
#include "mpd/model/MpdRepresentationBase.h"
#include "mpd/model/MpdSegmentBase.h"
#include "mpd/model/MpdSegmentInfo.h"
#include "mpd/model/MpdTiming.h"

class SegmentTemplateRepresentation;

class Representation : public RepresentationBase {
public:
    virtual ~Representation() = default;

    // kNoSegment when no segment can be named, as in a live timeline that is still empty.
    virtual int32_t getSegmentNum(int64_t /*timeUs*/, int64_t /*periodDurUs*/) const { return 0; }
    // kNoSegment for a template without a known end, and for a single file before its index has loaded.
    virtual int32_t getLastSegmentNum(int64_t /*periodDurUs*/) const { return 0; }
    // Whether the number can be addressed. A template without timeline does not know where its Period ends.
    virtual bool hasSegment(int32_t /*num*/) const { return false; }
    virtual int64_t getSegmentTimeUs(int32_t /*num*/) const { return 0; }
    virtual int64_t getSegmentDurationUs(int32_t /*num*/, int64_t /*periodDurUs*/) const { return 0; }
    virtual float getMaxSegmentDuration() const { return 0.0f; }  // ms
    // What to add to a segment's time to get the time that its media carries.
    virtual int64_t getPresentationTimeOffsetUs() const { return 0; }

    // False when there is no initialisation segment. A single file writes its URL even then.
    virtual bool getInitialization(SegmentInfo& /*info*/) { return false; }
    // False, with `info` untouched, when there is no such segment.
    virtual bool getMediaSegment(int32_t /*num*/, SegmentInfo& /*info*/) { return false; }
    virtual void getIndex(SegmentInfo& /*info*/) {}

    virtual bool isSingleSegmentBase() const { return false; }
    virtual bool sidxLoaded() const { return false; }
    // Takes over the references of a loaded index, timed as the media is; a leading initialisation part is removed from
    // `subSegments`.
    virtual void addSubSegments(std::vector<SubSegment>& /*subSegments*/) {}

    virtual bool isSegmentTimeLine() const { return false; }
    virtual bool isLowLatency() { return false; }
    virtual double getAvailabilityTimeOffset() { return 0.0; }  // seconds
    virtual bool getAvailabilityTimeComplete() { return true; }

    // Called by post-processing once the Period's end is known.
    virtual void onPeriodDurationKnown(int64_t /*periodDurUs*/) {}
    // Lets go of what is known of the segments that end before the time; the others keep their numbers.
    virtual void forgetSegmentsBefore(int64_t /*timeUs*/) {}

    // A refresh either puts the refreshed Representation in this one's place or updates this one from it.
    virtual bool checkIfUpdateCanReplace() const { return false; }
    virtual void updateWithNewRepresentation(const Representation* /*newer*/) {}
    virtual void updatePreviousRepresentation(SegmentTemplateRepresentation* previous) const;

    // The BaseURL in use, chosen now if none is; an empty record when all are blacklisted.
    BaseURLType selectBaseUrl() { return BaseURLType::selectBaseURL(m_baseURLs); }

    std::string m_id;
    uint32_t m_bandwidth = 0;
    bool m_removed = false;  // a refresh dropped it, or its Period: a stream that holds it must set itself up again
    std::vector<BaseURLType> m_baseURLs;
    ProducerReferenceTime m_producerReferenceTime;

protected:
    void copyListsTo(SegmentInfo& info) const;
};

// One indexed file. Its segments are the references of its index, numbered from 0.
class SingleSegmentRepresentation final : public Representation {
public:
    SingleSegmentRepresentation() = default;
    explicit SingleSegmentRepresentation(const SingleSegmentBase* description) : m_segmentBase(*description) {}

    int32_t getSegmentNum(int64_t timeUs, int64_t periodDurUs) const override;
    int32_t getLastSegmentNum(int64_t periodDurUs) const override;
    bool hasSegment(int32_t num) const override;
    int64_t getSegmentTimeUs(int32_t num) const override;
    int64_t getSegmentDurationUs(int32_t num, int64_t periodDurUs) const override;
    float getMaxSegmentDuration() const override { return m_maxSegmentDurationMs; }
    int64_t getPresentationTimeOffsetUs() const override { return m_segmentBase.presentationTimeOffsetUs(); }

    bool getInitialization(SegmentInfo& info) override;
    bool getMediaSegment(int32_t num, SegmentInfo& info) override;
    void getIndex(SegmentInfo& info) override;

    bool isSingleSegmentBase() const override { return true; }
    bool sidxLoaded() const override { return m_sidxLoaded; }
    void addSubSegments(std::vector<SubSegment>& subSegments) override;

    SingleSegmentBase m_segmentBase;

private:
    bool m_sidxLoaded = false;
    std::vector<SubSegment> m_subSegments;  // timed from the Period's start
    float m_maxSegmentDurationMs = 0.0f;
    std::string m_initRange;  // derived from the index when the manifest gives none
};

// What the list and the template kind share: their description does the arithmetic.
class MultiSegmentRepresentation : public Representation {
public:
    int32_t getSegmentNum(int64_t timeUs, int64_t periodDurUs) const override;
    int32_t getLastSegmentNum(int64_t periodDurUs) const override;
    bool hasSegment(int32_t num) const override;
    int64_t getSegmentTimeUs(int32_t num) const override;
    int64_t getSegmentDurationUs(int32_t num, int64_t periodDurUs) const override;
    float getMaxSegmentDuration() const override;
    int64_t getPresentationTimeOffsetUs() const override;

    bool isSegmentTimeLine() const override;
    bool isLowLatency() override;
    double getAvailabilityTimeOffset() override;
    bool getAvailabilityTimeComplete() override;

protected:
    // Fills `info` for the segment at `refUrl` and answers the base URL that it was resolved against.
    std::string resolveInto(SegmentInfo& info, const std::string& refUrl);
    void resolveInitializationInto(SegmentInfo& info, const std::string& refUrl);

private:
    virtual const MultiSegmentBase& description() const = 0;
};

class SegmentListRepresentation final : public MultiSegmentRepresentation {
public:
    explicit SegmentListRepresentation(const SegmentList* list) : m_segmentList(*list) {}

    bool getInitialization(SegmentInfo& info) override;
    bool getMediaSegment(int32_t num, SegmentInfo& info) override;
    void onPeriodDurationKnown(int64_t periodDurUs) override { m_segmentList.closeTimeline(periodDurUs); }

    SegmentList m_segmentList;

private:
    const MultiSegmentBase& description() const override { return m_segmentList; }
};

class SegmentTemplateRepresentation final : public MultiSegmentRepresentation {
public:
    explicit SegmentTemplateRepresentation(const SegmentTemplate* segmentTemplate) : m_segmentTemplate(*segmentTemplate)
    {
    }

    bool getInitialization(SegmentInfo& info) override;
    bool getMediaSegment(int32_t num, SegmentInfo& info) override;
    bool isLowLatency() override;
    bool getAvailabilityTimeComplete() override;
    void onPeriodDurationKnown(int64_t periodDurUs) override { m_segmentTemplate.closeTimeline(periodDurUs); }
    void forgetSegmentsBefore(int64_t timeUs) override { m_segmentTemplate.forgetSegmentsBefore(timeUs); }

    bool checkIfUpdateCanReplace() const override { return !m_segmentTemplate.checkIfContainSegmentTimeline(); }
    void updateWithNewRepresentation(const Representation* newer) override;
    void updatePreviousRepresentation(SegmentTemplateRepresentation* previous) const override;

    SegmentTemplate m_segmentTemplate;

private:
    const MultiSegmentBase& description() const override { return m_segmentTemplate; }
};
