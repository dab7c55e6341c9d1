// The stream types, and the table that holds one row for each.
#pragma once

#include <array>
#include <cstddef>

namespace Dashcommon {

// The values cross the C interface.
enum class StreamType : int {
    Unsupported = 0,
    Video = 2,
    Audio = 3,
    Text = 4,          // subtitles carried in MP4
    SubtitleFile = 5,  // subtitles in a file of their own, which the host fetches
};

// The types that the engine downloads and hands out, in the orders in which it visits them.
inline constexpr std::array kAudioVideoText{StreamType::Audio, StreamType::Video, StreamType::Text};
inline constexpr std::array kVideoAudioText{StreamType::Video, StreamType::Audio, StreamType::Text};

constexpr bool IsAudioVideoOrText(StreamType type)
{
    return type == StreamType::Video || type == StreamType::Audio || type == StreamType::Text;
}

// "VIDEO", "AUDIO", "TEXT", and "" for any other type.
constexpr const char* StreamTypeName(StreamType type)
{
    switch (type) {
    case StreamType::Video:
        return "VIDEO";
    case StreamType::Audio:
        return "AUDIO";
    case StreamType::Text:
        return "TEXT";
    default:
        return "";
    }
}

// One T each for video, audio and text, which is also the order of initialisation and iteration.
template <typename T>
struct PerType {
    std::array<T, kVideoAudioText.size()> rows{};

    // Throws std::out_of_range for any other type; use Find for a type that comes from outside.
    constexpr T& operator[](StreamType type) { return rows.at(RowOf(type)); }
    constexpr const T& operator[](StreamType type) const { return rows.at(RowOf(type)); }

    constexpr T* Find(StreamType type) { return IsAudioVideoOrText(type) ? &rows[RowOf(type)] : nullptr; }
    constexpr const T* Find(StreamType type) const { return IsAudioVideoOrText(type) ? &rows[RowOf(type)] : nullptr; }

    void Fill(const T& value) { rows.fill(value); }

    constexpr auto begin() { return rows.begin(); }
    constexpr auto end() { return rows.end(); }
    constexpr auto begin() const { return rows.begin(); }
    constexpr auto end() const { return rows.end(); }

private:
    static constexpr size_t RowOf(StreamType type)
    {
        return static_cast<size_t>(type) - static_cast<size_t>(StreamType::Video);
    }
};

// The container of an AdaptationSet's media.
enum class system_type_t : int {
    Unknown = 0,
    IsoBmff = 1,
};

// How far a stream has come towards knowing its fragment times. Ordered: later states compare greater.
enum StreamState : int {
    STREAM_STATE_INITIAL = 0,
    STREAM_STATE_MOOFWAITING = 1,  // the initialisation segment is chosen and the first moof awaited
    STREAM_STATE_MOOFPARSED = 2,
    STREAM_STATE_SETFRAGTIME = 3,  // the processor has been given the fragment times
    STREAM_STATE_NO_STREAM = 4,    // the least advanced state of no streams at all
};

}  // namespace Dashcommon

// Every layer speaks of these, whatever its namespace.
using Dashcommon::kAudioVideoText;
using Dashcommon::kVideoAudioText;
using Dashcommon::PerType;
using Dashcommon::StreamType;
