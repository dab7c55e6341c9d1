// Turns the downloaded bytes of one stream type into the stream that the device's demuxer reads: the initialisation
// data once, then the fragments, with 'uuid' boxes that announce whatever changes later.
#pragma once

#include <cstdint>
#include <string>

#include "media/IMp4ProcessorHost.h"
#include "media/SampleEntry.h"
#include "media/Segment.h"

namespace dashengine {

// Takes no lock: all calls come under the data process manager's.
class CDashMp4Processor {
public:
    // Both are borrowed. The event sink may be null.
    CDashMp4Processor(IMp4ProcessorHost* host, Dashcommon::CPlayerSupport* playerSupport);

    // Moves as much as it can from the input ring to the output buffer, and answers a processing result:
    //     2   at least one 'moof' was read; GetSampleEntryInfo has the last one's table. After the first 'moof' that
    //         follows initialisation data the call stops, with nothing of that fragment written, so that SetFragTime
    //         can come first. After any other it goes on, and 2 stands in for the -10 or -11 that ended the call: call
    //         again to learn which.
    //   0, 7  an index request's 'sidx' went to AddSubsegmentData; the bytes after it are still in the ring.
    //   -10   more input is needed. The ring is empty: the start of an unfinished box waits in the processor, so the
    //         ring's size sets no limit on a box's.
    //   -11   the output buffer or its ring of records is full. A buffer too small for a box is grown here.
    //   -1    a box could not be read and is passed on or dropped as it is. The stream goes on with the next call.
    //   -110  the stream cannot go on (an impossible box, one above 16 MiB, an index request's bad 'sidx', a new
    //         segment while the last stands inside a box). It is repeated until ResetStream.
    //   -13   no segment.
    // `segment` is the request that the ring's bytes belong to. Keep it unchanged, and keep calling with it even with
    // an empty ring, until HasPendingOutput() is false. Another URL with isRetry set continues the same segment.
    int MP4Process(Segment_t* segment, Dashcommon::IArrayBuffer* in, Dashcommon::IOutputBuffer* out);

    // Bytes are held that MP4Process can write without further input. Initialisation data that still waits for its
    // first 'moof' does not count.
    bool HasPendingOutput() const;

    // A box has begun and some of its bytes have not been taken from the ring. With the download complete and the ring
    // empty, the segment was cut short.
    bool IsInsideBox() const;

    // How many bytes of the last segment given to MP4Process have been taken from the ring. It counts from the same
    // byte as SampleEntry::offsets: the first of the segment's range.
    uint64_t GetSegmentPosition() const;

    // Forgets everything held, for a seek. The initialisation data is not written again, unless the output is then
    // cleared before the host has pulled all of it.
    void ResetStream();
    void ResetProcesser() { ResetStream(); }

    // Drops the box being walked.
    void ReStartAVParser();

    // A 'moof' has been read since the last initialisation data.
    bool IsTimesyncOk() const;

    // The application's DRM type, such as "DRM_TYPE_PLAYREADY"; empty for none.
    void SetDRMInfo(const std::string& drmType);
    void setSubtitleIndex(int index);

    // The start of the first fragment after the last initialisation data and of its segment, in ns; all ones and 0
    // while unknown.
    void GetPrivFragTime(uint64_t* fragTimeNs, uint64_t* segmentTimeNs) const;

    // The start times common to all streams, for the auxiliary box. Only the first call after resetDisconBox counts.
    void SetFragTime(uint64_t fragTimeNs, uint64_t segmentTimeNs);

    // Forgets the start times; with forgetBoxes the next discontinuity box is written even if nothing changed.
    void resetDisconBox(bool forgetBoxes);

    // The tables of the current fragment and index, for video and audio; valid until the next MP4Process or
    // ResetStream. Without a table, or with an empty one, the answer is false (0) and *out is left alone.
    bool GetSampleEntryInfo(Dashcommon::StreamType type, SampleEntry** out);
    int GetSegmentEntryInfo(Dashcommon::StreamType type, _SegmentEntry** out);
    bool HasSidxBoxInfo() const;

    void GetBaseMediaDecodeTimeUS(Dashcommon::StreamType type, uint64_t* out) const;

    // Decode times pass through unchanged, so these times have no effect on processing.
    void SetBaseTime(uint64_t /*timeUs*/) {}
    void SetStreamTime(uint64_t /*videoTimeUs*/, uint64_t /*audioTimeUs*/) {}
    void SetStreamTime(uint64_t timeUs);
    uint64_t GetStreamTime(Dashcommon::StreamType /*type*/) const { return 0; }
};

}  // namespace dashengine
