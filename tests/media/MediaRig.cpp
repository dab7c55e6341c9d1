/*
 * Drives one processor by hand: Feed puts bytes into the input ring, has the processor move them
 * to the output buffer and pulls them out again, in a loop that stands in for the pipeline. Play
 * wraps this for one whole request and returns just what that request added to `pulled`. Events
 * come back through a plain callback that finds the rig by its user data, so the rig must stay at
 * the address at which it was constructed.
 */
#include "MediaRig.h"

#include <gtest/gtest.h>

#include <tuple>

namespace mediatest {
namespace {

void RecordEvent(int code, int param, long long value, void* data, void* userData)
{
    auto& rig = *static_cast<MediaRig*>(userData);
    // For an event with data, `param` is its length in bytes. The data is copied, so the record
    // holds after the callback has returned.
    rig.events.push_back({code, param, value, data ? std::string(static_cast<char*>(data), param) : ""});
    if (rig.onEvent) rig.onEvent();
}

}  // namespace

bool RaisedEvent::operator==(const RaisedEvent& other) const
{
    return std::tie(code, param, value, data) == std::tie(other.code, other.param, other.value, other.data);
}

std::ostream& operator<<(std::ostream& out, const RaisedEvent& event)
{
    return out << "{" << event.code << ", " << event.param << ", " << event.value << ", "
               << testing::PrintToString(event.data) << "}";
}

MediaRig::MediaRig(StreamType streamType, unsigned outputSize) : type(streamType)
{
    playerSupport.SetOnEventCallbackEx(reinterpret_cast<void*>(&RecordEvent), this);
    output.Init(&playerSupport, this, &settings);
    output.GetOutputBuffer(type)->SetMaxSize(outputSize);
    segment.streamType = type;
    segment.isVideo = type == StreamType::Video;
    segment.isAudio = type == StreamType::Audio;
    segment.isText = type == StreamType::Text;
}

Segment_t& MediaRig::Next(segment_type_t kind)
{
    segment.segmenturl = "http://origin/" + std::to_string(++m_requests);
    segment.segmentType = kind;
    return segment;
}

int MediaRig::Process(const std::string& bytes)
{
    EXPECT_TRUE(input.PushBack(bytes.data(), static_cast<unsigned>(bytes.size())));
    const int result = processor.MP4Process(&segment, &input, output.GetOutputBuffer(type));
    if (result == kProcessSampleTableReady) {
        uint64_t fragmentNs = 0;
        uint64_t segmentNs = 0;
        processor.GetPrivFragTime(&fragmentNs, &segmentNs);
        processor.SetFragTime(fragmentNs, segmentNs);
    }
    return result;
}

int MediaRig::Feed(const std::string& bytes)
{
    int result = kProcessOk;
    size_t sent = 0;
    // A refused box can stay in the ring, so without the check for it the loop would wait forever
    // for the ring to empty.
    while (result != kProcessInvalidBox && (sent < bytes.size() || !input.Empty() || processor.HasPendingOutput())) {
        // With the ring full the piece is empty, and the call then works on what is already there.
        const std::string piece = bytes.substr(sent, std::min<size_t>(pieceSize, input.FreeSize()));
        sent += piece.size();
        result = Process(piece);
        Pull(pullSize);
    }
    Drain();
    return result;
}

std::string MediaRig::Play(segment_type_t kind, const std::string& bytes)
{
    const size_t before = pulled.size();
    Next(kind);
    EXPECT_NE(Feed(bytes), kProcessInvalidBox);
    EXPECT_FALSE(processor.IsInsideBox());
    EXPECT_EQ(processor.GetSegmentPosition(), bytes.size());
    return pulled.substr(before);
}

std::string MediaRig::Pull(unsigned maxLength)
{
    std::string bytes(maxLength, '\0');
    unsigned length = 0;
    const int streamType = static_cast<int>(type);
    pullResult = output.GetData(maxLength, bytes.data(), &length, &streamType);
    // The string starts at the full maxLength, so it is cut down to the bytes that came.
    bytes.resize(length);
    pulled += bytes;
    return bytes;
}

void MediaRig::Drain()
{
    while (!Pull().empty()) {
    }
}

void MediaRig::Seek()
{
    processor.resetDisconBox(true);
    processor.ResetStream();
    input.Clear();
    output.ClearOutputBuffer(type, true);
}

void MediaRig::AddSubsegmentData(Segment_t*, std::vector<SubSegment>& list)
{
    subSegments = list;
    input.Clear();
}

void MediaRig::OnInbandEvent(Dashcommon::emsg_info_t* message, const void* set, uint64_t startUs)
{
    inbandEvents.push_back({*message, set, startUs});
}

}  // namespace mediatest
