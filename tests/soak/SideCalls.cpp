/*
 * Makes one randomly drawn engine call for the given id, of the kind a host makes beside playback.
 * MakeSideCall() picks a function pointer from a table of small wrappers, which draw their
 * arguments from the same dice and free what a query hands over. Return codes are dropped, and
 * nothing is kept between calls.
 */
#include "soak/SideCalls.h"

#include <cstdlib>
#include <utility>

#include "e2e/harness/Host.h"

namespace soak {
namespace {

// The value starts zeroed, so a pointer that the query leaves unwritten is null, which free()
// ignores. Whether there is anything to free is settled at compile time.
template <typename Value, int (*query)(int, Value*)>
void Ask(int id, Dice&)
{
    Value value{};
    query(id, &value);
    if constexpr (std::is_pointer_v<Value>) free(value);
}

template <typename Node, int (*query)(int, Node**, int)>
void AskForList(int id, Dice& dice)
{
    // Each node is freed on its own, and std::exchange() gets the next pointer before the old node
    // goes.
    Node* list = nullptr;
    query(id, &list, dice.OneOf({e2e::kVideo, e2e::kAudio, e2e::kSubtitle}));
    while (list) free(std::exchange(list, list->next));
}

void AskForStreams(int id, Dice&)
{
    bool video, audio, subtitle;
    DashGetStreamsInfo(id, &video, &audio, &subtitle);
}

// 0 when there is none.
uint32_t AnyBitrate(int id, Dice& dice)
{
    unsigned long bitrates[8] = {};
    // With a count of 0 the draw below is among one entry, which still holds its initial zero.
    uint32_t count = 0;
    DashGetAvailableBitrates(id, bitrates, std::size(bitrates), &count);
    return static_cast<uint32_t>(bitrates[dice.Below(std::max(count, 1u))]);
}

void PinBitrate(int id, Dice& dice)
{
    DashSetBitrates(id, AnyBitrate(id, dice));
}

void FreeBitrate(int id, Dice&)
{
    DashSetAdaptiveBitrates(id);
}

void LimitBitrate(int id, Dice& dice)
{
    // One above the drawn bitrate, so the limit is 1 rather than 0 when there is none.
    _VariantData limit{AnyBitrate(id, dice) + 1, 4096, 2160};
    DashSetVariantInfo(id, &limit);
}

void ReportQueue(int id, Dice& dice)
{
    // std::to_string() writes the switch as a number, not as true or false.
    const std::string json = R"({"streaming":{"enableOutputbfferAutoIncrease":)" + std::to_string(dice.Percent(10)) +
                             R"(,"multiQueueDuration":)" + std::to_string(dice.Below(30'000)) + "}}";
    DashUpdateSetting(id, json.c_str());
}

}  // namespace

void MakeSideCall(int id, Dice& dice)
{
    dice.OneOf<void (*)(int, Dice&)>({
        Ask<int64_t, DashGetDuration>,
        Ask<int64_t, DashGetTimeLineStartTime>,
        Ask<uint32_t, DashGetMaxSegmentDuration>,
        Ask<uint32_t, DashGetDownloadBufferDuration>,
        Ask<uint32_t, DashGetIsValidLiveSegment>,
        Ask<uint32_t, DashGetCurrentBandwidth>,
        Ask<unsigned long, DashGetCurrentBitrate>,
        Ask<DashStartDateInfo, DashGetStartDate>,
        Ask<char*, DashGetMpdJsonInfo>,
        Ask<char*, DashGetExSubtitlePath>,
        Ask<_PrftInfos*, DashGetPrftInfo>,
        AskForList<_StreamAttributes, DashGetStreamAttribute>,
        AskForList<_StreamAttributes, DashGetStreamAttributeEx>,
        AskForList<_StreamInfos, DashGetStreamAttributeAll>,
        AskForStreams,
        PinBitrate,
        PinBitrate,
        FreeBitrate,
        LimitBitrate,
        ReportQueue,
    })(id, dice);
}

}  // namespace soak
