// The lists that describe tracks and Representations to the host.
#include "presentation/Presentation.h"
#include "util/DashStrutil.h"

namespace presentationtest {
namespace {

using Dashcommon::FormatText;
using dashengine::CDashDataHandler;
using testing::ElementsAre;
using testing::IsEmpty;

// Flattens a node into one string so that a single ElementsAre can check all its fields at once.
// The suffixes " described" and " *" appear only when their flag is set, so an expected line
// without them also asserts that the flag is off.
std::string Describe(const _StreamAttributes& node)
{
    return FormatText("%s %u %s %u %s %ux%u %uHz %uch id%u%s%s", node.typeName, node.attrIndex, node.language,
                      node.bandwidth, node.codecs, node.width, node.height, node.sampleRate, node.channels,
                      node.adaptationSetId, node.audioDescription ? " described" : "", node.isCurrent ? " *" : "");
}

// The overload for whole tracks; List picks between the two by the node type. Roles and entries
// are read only up to roleCount and repCount, so the expected text fixes those counts as well.
// Roles come in angle brackets, each Representation in square ones.
std::string Describe(const _StreamInfos& node)
{
    std::string text = FormatText("%s %u %s id%u%s", node.typeName, node.setIndex, node.language, node.adaptationSetId,
                                  node.isCurrent ? " *" : "");
    for (uint32_t i = 0; i < node.roleCount; ++i) text += FormatText(" <%s>", node.roles[i]);
    for (uint32_t i = 0; i < node.repCount; ++i) {
        const _StreamInfosEntry& entry = node.entries[i];
        text +=
            FormatText(" [%u %u %s%s]", entry.entryIndex, entry.bandwidth, entry.codecs, entry.isCurrent ? " *" : "");
    }
    return text;
}

class Attributes : public PresentationTest {
protected:
    // Node is deduced from the query that is passed in, which also selects the Describe overload.
    // The list belongs to the caller: every node is released here once its text has been taken.
    template <typename Node>
    std::vector<std::string> List(int (CDashDataHandler::*query)(Node**, StreamType) const, StreamType type)
    {
        Node* node = nullptr;
        // A type without tracks also has to answer 0 and leave an empty list; the tests that
        // expect IsEmpty rely on this.
        EXPECT_EQ((m_handler.*query)(&node, type), 0);
        std::vector<std::string> lines;
        while (node) {
            lines.push_back(Describe(*node));
            // The exchange steps to the next node before the old one is freed, so next is never
            // read from released memory.
            std::free(std::exchange(node, node->next));
        }
        return lines;
    }

    void OpenSets(const std::string& sets) { Open(Static("mediaPresentationDuration='PT4S'", InPeriod("", sets))); }
};

TEST_F(Attributes, OnlyThePlainListIsCutByTheBitrateLimits)
{
    // The role of another scheme comes first and must be missing from the result, while six roles
    // of the DASH scheme are offered and only the first five are listed. The long name is cut to
    // 15 characters, "a-very-long-rol".
    std::string roles = "<Role schemeIdUri='urn:other' value='no'/>";
    for (const char* role : {"1", "2", "3", "4", "a-very-long-role-name", "6"}) {
        roles += FormatText("<Role schemeIdUri='urn:mpeg:dash:role:2011' value='%s'/>", role);
    }
    // The limits have to be in place before the manifest is opened. They admit 200 and 300, so the
    // Representation of 100 drops out of the plain list.
    m_switcher.SetBitrateLimit({}, {{200, 300}});
    OpenSets(Set(
        kVideo, roles + Numbered() + Rep("hi", 300, "", "width='1280' height='720'") + Rep("lo", 100) + Rep("mid", 200),
        "id='4' codecs='avc1.64001f.and.more'"));
    // The index counts within the limited list, in ascending bandwidth and not in manifest order:
    // 0 is 200 and 1 is 300. The unlimited list below shows the same Representation as entry 2.
    m_handler.SetCurrentStreamIndex(1, kVideo);

    // The plain list reports id0 although the set has id 4; only the list of whole tracks carries
    // the id here.
    EXPECT_THAT(List(&CDashDataHandler::GetStreamAttribute, kVideo),
                ElementsAre("VIDEO 0 und 200 avc1.64001f.an 0x0 0Hz 0ch id0",
                            "VIDEO 1 und 300 avc1.64001f.an 1280x720 0Hz 0ch id0 *"));
    EXPECT_THAT(List(&CDashDataHandler::GetStreamAttributeAll, kVideo),
                ElementsAre("VIDEO 0 und id4 * <1> <2> <3> <4> <a-very-long-rol> "
                            "[0 100 avc1.64] [1 200 avc1.64] [2 300 avc1.64 *]"));
    // Bitrates are looked up by the limited index too, so index 2 is already past the end and
    // yields 0 instead of failing.
    EXPECT_EQ(m_handler.GetStreamBitrate(1, kVideo), 300u);
    EXPECT_EQ(m_handler.GetStreamBitrate(2, kVideo), 0u);
    EXPECT_THAT(List(&CDashDataHandler::GetStreamAttribute, kAudio), IsEmpty());
    EXPECT_THAT(List(&CDashDataHandler::GetStreamAttributeEx, StreamType::SubtitleFile), IsEmpty());
}

TEST_F(Attributes, ATrackIsDescribedByItsCurrentOrElseItsFirstRepresentation)
{
    // The higher bandwidth is written first, so "first" and "lowest" are different
    // Representations. Only that first one declares a channel count.
    const std::string ladder = Numbered() +
                               Rep("hi", 200, "<AudioChannelConfiguration schemeIdUri='urn:x' value='6'/>",
                                   "codecs='ec-3' audioSamplingRate='48000'") +
                               Rep("lo", 100, "", "codecs='mp4a.40.2' audioSamplingRate='24000'");
    const std::string described = "<Accessibility schemeIdUri='urn:tva:metadata:cs:AudioPurposeCS:2007' value='1'/>";
    OpenSets(Set(kAudio, ladder, "id='1' lang='en-GB-oxendict'") + Set(kAudio, described + ladder, "id='2' lang='de'"));
    // The current track takes bandwidth, sample rate and channels from its current Representation,
    // here 100, 24000 and 0, but its codecs are those of the first one, ec-3. The other track has
    // no current Representation and is described by its first throughout. The language is cut to
    // seven characters, "en-GB-o".
    EXPECT_THAT(List(&CDashDataHandler::GetStreamAttributeEx, kAudio),
                ElementsAre("AUDIO 0 en-GB-o 100 ec-3 0x0 24000Hz 0ch id1 *",
                            "AUDIO 1 de 200 ec-3 0x0 48000Hz 6ch id2 described"));
}

TEST_F(Attributes, ASubtitleFileIsListedAsTextButNotPlayed)
{
    const std::string file =
        "<AdaptationSet mimeType='text/vtt' lang='fr'>" + Rep("f", 5, "<BaseURL>fr.vtt</BaseURL>") + "</AdaptationSet>";
    char* path = nullptr;
    OpenSets(Track(kText, "t"));
    // Having no external file is not an error: the call succeeds and leaves the path null, so
    // callers must check the path and not just the result.
    EXPECT_TRUE(m_handler.GetExSubtitlePath(&path));
    EXPECT_EQ(path, nullptr);

    OpenSets(Track(kText, "t") + file);
    // The file counts as a second entry in the extended list, while the list of whole tracks holds
    // only the segmented one.
    EXPECT_EQ(List(&CDashDataHandler::GetStreamAttributeEx, kText).size(), 2u);
    EXPECT_EQ(List(&CDashDataHandler::GetStreamAttributeAll, kText).size(), 1u);
    EXPECT_TRUE(m_handler.isSubtitleOnly());
    EXPECT_EQ(m_handler.getSystemType(), Dashcommon::system_type_t::IsoBmff);

    OpenSets(file);
    // With the file as the only text there is nothing to play as a subtitle stream, yet its path
    // is still available. The relative BaseURL comes back resolved against the manifest's address,
    // and the caller frees the string.
    EXPECT_FALSE(m_handler.hasSubtitle());
    EXPECT_TRUE(m_handler.GetExSubtitlePath(&path));
    EXPECT_STREQ(path, "http://origin.test/show/fr.vtt");
    std::free(path);

    const testsupport::LogCapture log;
    OpenSets("<AdaptationSet mimeType='text/vtt'>" + Rep("f", 5, "<BaseURL>file:///etc/passwd</BaseURL>") +
             "</AdaptationSet>");
    // The path variable still holds the pointer freed above, so the null check shows that the call
    // itself resets its output when it declines a URL that is not to be handed out.
    EXPECT_TRUE(m_handler.GetExSubtitlePath(&path));
    EXPECT_EQ(path, nullptr);
    EXPECT_TRUE(log.Contains("the external subtitle [file:///etc/passwd] is not handed out"));
}

}  // namespace
}  // namespace presentationtest
