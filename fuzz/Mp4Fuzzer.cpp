// The MP4 processor between its two rings. Each input is played twice, in large pieces and in ragged small ones, and
// must come out the same.
//
// The input is a list of parts with "\fNEXT" between them. The first holds the options: a stream type (v, a or t), 's'
// for self-initialising segments, and a DRM type. Each later one is a letter and the bytes of a request:
//     i  initialisation    m  media    p  media that begins a Period    s  media after a seek
//     x  an index range    w  an index without a range
//     c  no request, but a 'pssh' box that the manifest gives for the following ones
#include <algorithm>
#include <cinttypes>
#include <random>
#include <vector>

#include "Fuzzing.h"
#include "download/SampleGroups.h"
#include "media/CDashMp4Processor.h"
#include "media/CDashOutputManager.h"
#include "support/Mp4Builder.h"
#include "util/DashSettingMgr.h"
#include "util/DashStrutil.h"

namespace {

using namespace dashengine;
using namespace testsupport;
using Dashcommon::FormatText;

constexpr std::string_view kNextPart = "\fNEXT";
constexpr uint32_t kBandwidth = 8000;
constexpr uint64_t kLongestSegment = uint64_t{1} << 40;

struct Cutting {
    unsigned largestPiece;  // of a delivery or a pull
    unsigned bufferSize;
};
constexpr Cutting kLargePieces{4096, 16384};
constexpr Cutting kSmallPieces{150, 200};

struct MoofAndMdat {
    std::string moof;  // empty when another box stands before the 'mdat'
    std::string mdat;
};

// Throws unless the bytes are whole boxes.
std::vector<MoofAndMdat> FragmentsOf(std::string_view bytes)
{
    std::vector<MoofAndMdat> fragments;
    std::string moof;
    for (const Mp4Box& box : SplitBoxes(bytes)) {
        if (box.type == "mdat") fragments.push_back({moof, box.bytes});
        moof = box.type == "moof" ? box.bytes : "";
    }
    return fragments;
}

// The bytes of each sample, as the tests' own demuxer finds them. None when it cannot.
std::vector<std::string> SamplesOf(const MoofAndMdat& fragment)
{
    constexpr size_t kCountOffset = 4;
    constexpr uint64_t kMostSamples = 100;
    static const std::string moov = Box("moov", Box("mvex", Trex({}) + Trex({"soun", {}, 2})));

    std::vector<std::string> samples;
    try {
        for (const Mp4Box& trun : FindBoxes(fragment.moof, "moof/traf/trun"))
            if (ReadField(trun.Payload(), kCountOffset, 4) > kMostSamples) return {};
        for (const Mp4Sample& sample : ExtractSamples(moov + fragment.moof + fragment.mdat))
            if (!sample.bytes.empty()) samples.push_back(sample.bytes);
    } catch (const std::exception&) {
        return {};
    }
    return samples;
}

// Every 'mdat' comes out once and in order, and a 'moof' that has been rewritten still points at the same samples.
void CheckMediaIsIntact(const std::string& input, const std::string& output, StreamType type)
{
    const std::vector<MoofAndMdat> in = FragmentsOf(input);
    const std::vector<MoofAndMdat> out = FragmentsOf(output);
    FUZZ_CHECK(in.size() == out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        FUZZ_CHECK(in[i].mdat == out[i].mdat);
        // A subtitle fragment may be given a track that SamplesOf does not know.
        if (in[i].moof == out[i].moof || type == StreamType::Text) continue;
        const std::vector<std::string> samples = SamplesOf(in[i]);
        FUZZ_CHECK(samples.empty() || SamplesOf(out[i]) == samples);
    }
}

// Whatever the table says, every group asks for new bytes and the groups together count each sample once.
void CheckSampleGroups(const SampleEntry& table, uint64_t position)
{
    const size_t count = table.sampleCount;
    FUZZ_CHECK(table.sizes.size() == count && table.offsets.size() == count && table.durationsUs.size() == count);

    const uint32_t samplesPerGroup = SamplesPerGroup(table, VideoGroupDurationUs(table, kBandwidth), 1);
    uint32_t done = 0;
    for (;;) {
        const SampleGroup group = PlanSampleGroup(table, position, done, samplesPerGroup);
        done += group.sampleCount;
        if (group.lastByte == Dashcommon::kOpenRangeEnd) break;
        FUZZ_CHECK(group.sampleCount > 0 && group.lastByte >= 0 && static_cast<uint64_t>(group.lastByte) >= position);
        position = std::min<uint64_t>(group.lastByte, kLongestSegment) + 1;
    }
    FUZZ_CHECK(done == count);
}

// Stands for the data handler, the pipeline and the host, and writes down all that they are given.
class Player final : IMp4ProcessorHost, IOutputSource, IDashBasicHelperEvent {
public:
    Player(const std::string& options, Cutting cutting) : m_cutting(cutting), m_input(cutting.bufferSize)
    {
        static DashSettingMgr settings;
        const auto has = [&](char option) { return options.find(option) != std::string::npos; };
        m_type = has('a') ? StreamType::Audio : has('t') ? StreamType::Text : StreamType::Video;
        m_isSelfInit = has('s');
        m_processor.SetDRMInfo(options.substr(std::min(options.find('D'), options.size())));

        m_playerSupport.SetOnEventCallbackEx(reinterpret_cast<void*>(&OnEvent), this);
        m_output.Init(&m_playerSupport, this, &settings);
        m_output.GetOutputBuffer(m_type)->SetMaxSize(cutting.bufferSize);

        m_segment.streamType = m_type;
        m_segment.isVideo = m_type == StreamType::Video;
        m_segment.isAudio = m_type == StreamType::Audio;
        m_segment.isText = m_type == StreamType::Text;
        m_segment.bandwidth = kBandwidth;
        m_segment.par = "16:9";
    }

    void Play(char kind, const std::string& bytes)
    {
        if (kind == 'c') return AddProtection(bytes);
        if (kind == 's') Seek();
        if (m_hasFailed) return;

        BeginRequest(kind, bytes.size());
        const std::string pulled = Deliver(bytes);
        m_hasFailed |= m_processor.IsInsideBox();
        m_transcript += pulled + (m_hasFailed ? "[failed]" : "[done]");
        if (m_hasFailed || m_isIndexLoaded) return;

        FUZZ_CHECK(m_processor.GetSegmentPosition() == bytes.size());
        CheckMediaIsIntact(bytes, pulled, m_type);
    }

    const std::string& Transcript() const { return m_transcript; }

private:
    void AddProtection(const std::string& pssh)
    {
        constexpr DrmPriority kSystems[] = {DrmPriority::PlayReady, DrmPriority::Widevine, DrmPriority::Marlin,
                                            DrmPriority::Unknown, DrmPriority::CommonEncryption};
        ContentProtection_t protection;
        protection.m_drmPriority = kSystems[m_segment.contentProtections.size() % std::size(kSystems)];
        protection.m_schemeIdUri = "urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95";
        (pssh.size() % 2 == 0 ? protection.m_pssh : protection.m_pro) = Base64(pssh);
        m_segment.contentProtections.push_back(protection);
    }

    void Seek()
    {
        m_processor.resetDisconBox(true);
        m_processor.ResetStream();
        m_input.Clear();
        m_output.ClearOutputBuffer(m_type, true);
        m_hasFailed = false;
    }

    void BeginRequest(char kind, size_t size)
    {
        m_segment.segmenturl = "http://origin.test/" + std::to_string(++m_requests);
        m_segment.segmentType = kind == 'i'   ? segment_type_t::Initialization
                                : kind == 'x' ? segment_type_t::Index
                                : kind == 'w' ? segment_type_t::IndexWithoutRange
                                              : segment_type_t::Media;
        m_segment.indexRange = m_segment.segmentRange = kind == 'x' ? FormatText("800-%zu", 799 + size) : "";
        m_segment.isPeriodChange = kind == 'p';
        if (m_segment.isPeriodChange) m_processor.resetDisconBox(false);
        m_isIndexLoaded = false;
    }

    std::string Deliver(std::string_view bytes)
    {
        std::string pulled;
        while (!m_hasFailed &&
               ((!bytes.empty() && !m_isIndexLoaded) || !m_input.Empty() || m_processor.HasPendingOutput())) {
            const auto piece = std::min<size_t>({PieceSize(), m_input.FreeSize(), m_isIndexLoaded ? 0 : bytes.size()});
            m_input.PushBack(bytes.data(), static_cast<unsigned>(piece));
            bytes.remove_prefix(piece);
            Process();
            Pull(pulled);
        }
        while (Pull(pulled)) {
        }
        FUZZ_CHECK(m_output.GetOutputBuffer(m_type)->Empty());
        return pulled;
    }

    void Process()
    {
        const int result = m_processor.MP4Process(&m_segment, &m_input, m_output.GetOutputBuffer(m_type));
        m_hasFailed = result == kProcessInvalidBox;
        if (result == kProcessNeedInput) FUZZ_CHECK(m_input.Empty());
        if (result != kProcessSampleTableReady) return;

        uint64_t fragmentNs = 0;
        uint64_t segmentNs = 0;
        m_processor.GetPrivFragTime(&fragmentNs, &segmentNs);
        m_processor.SetFragTime(fragmentNs, segmentNs);

        SampleEntry* table = nullptr;
        if (m_processor.GetSampleEntryInfo(m_type, &table)) CheckSampleGroups(*table, m_processor.GetSegmentPosition());
    }

    bool Pull(std::string& pulled)
    {
        std::string piece(PieceSize(), '\0');
        unsigned length = 0;
        const int type = static_cast<int>(m_type);
        m_output.GetData(static_cast<unsigned>(piece.size()), piece.data(), &length, &type);
        pulled.append(piece, 0, length);
        return length > 0;
    }

    // Every other piece is a few bytes only, so that headers are cut as well.
    size_t PieceSize()
    {
        const bool isTiny = m_cutting.largestPiece < kLargePieces.largestPiece && m_random() % 2 == 0;
        return 1 + m_random() % (isTiny ? 8 : m_cutting.largestPiece);
    }

    static void OnEvent(int code, int param, long long /*value*/, void* data, void* self)
    {
        Player& player = *static_cast<Player*>(self);
        std::string entry = FormatText("[event %d %d]", code, param);
        if (data) entry.append(static_cast<const char*>(data), static_cast<size_t>(param));

        // The manifest's boxes are looked at in every pass over an initialisation segment, so these may repeat.
        if (code == EVENT_INIT_DATA && player.m_segment.segmentType == segment_type_t::Initialization) return;
        player.m_transcript += entry;
    }

    void OnInbandEvent(Dashcommon::emsg_info_t* message, const void*, uint64_t) override
    {
        m_transcript += FormatText("[message %u %u]", message->id, message->presentationTimeDelta);
        m_transcript.append(message->messageData.begin(), message->messageData.end());
    }

    void AddSubsegmentData(Segment_t*, std::vector<SubSegment>& index) override
    {
        for (const SubSegment& entry : index) {
            FUZZ_CHECK(entry.m_offset >= 0 && entry.m_size >= 0 && entry.m_startUs >= 0 && entry.m_durationUs >= 0);
            m_transcript += FormatText("[index %" PRId64 " %" PRId64 "]", entry.m_offset, entry.m_size);
        }
        m_input.Clear();
        m_isIndexLoaded = true;
    }

    IDashBasicHelperEvent* GetDashHelper() override { return this; }
    bool isMultiPeriod() override { return false; }
    void SetCmafFlag(bool) override {}
    bool IsSegmentSelfInit() override { return m_isSelfInit; }
    bool contentEncryptOrNot() override { return !m_segment.contentProtections.empty(); }
    std::vector<ContentProtection_t> getContentProtections() override { return m_segment.contentProtections; }
    const void* GetCurrentAdaptationSet(StreamType) override { return this; }
    PictureSize GetMaxVideoResolution() override { return {1920, 1080}; }
    void SetProducerReferenceTime(StreamType, int64_t, uint64_t) override {}
    bool CanCreateNewOutSegment(StreamType type) override { return m_output.CanCreateNewOutSegment(type); }
    int CreateNewOutSegment(Segment_t* segment) override { return m_output.CreateNewOutSegment(segment); }
    void OnNewOutputData(Segment_t* segment, size_t bytes) override { m_output.OnNewOutputData(segment, bytes); }
    uint64_t GetOutputPosition(StreamType type) override { return m_output.GetOutputPosition(type); }
    int StreamEnd(StreamType) override { return kProcessOk; }
    void RequestWake() override {}
    void OnSubSegmentIndexLoaded(StreamType) override {}

    const Cutting m_cutting;
    std::minstd_rand m_random;
    StreamType m_type;
    bool m_isSelfInit;

    Dashcommon::CPlayerSupport m_playerSupport;
    Dashcommon::ByteRing m_input;
    CDashOutputManager m_output;
    CDashMp4Processor m_processor{this, &m_playerSupport};
    Segment_t m_segment;

    int m_requests = 0;
    bool m_isIndexLoaded = false;
    bool m_hasFailed = false;  // until a seek
    std::string m_transcript;
};

std::string Transcribe(fuzzing::Input input, Cutting cutting)
{
    Player player(input.Part(kNextPart), cutting);
    while (!input.Empty()) {
        const std::string part = input.Part(kNextPart);
        if (part.size() > 1) player.Play(part.front(), part.substr(1));
    }
    return player.Transcript();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::LogSomeInputs(size);
    const std::string inLargePieces = Transcribe({data, size}, kLargePieces);
    fuzzing::SetLogging(false);
    FUZZ_CHECK(Transcribe({data, size}, kSmallPieces) == inLargePieces);
    return 0;
}
