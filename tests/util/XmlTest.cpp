// The guarded XML parse and the typed attribute readers.
#include <gmock/gmock.h>
#include <libxml/globals.h>
#include <libxml/parser.h>

#include "support/Platform.h"
#include "util/DashParserUtil.h"
#include "util/DashXmlDocument.h"

using namespace Dashcommon;

namespace {

// The text once for each number below `count`, with that number in the place of its '#'.
std::string Numbered(const std::string& text, int count)
{
    std::string result;
    const size_t at = text.find('#');
    for (int i = 0; i < count; ++i)
        result += at == std::string::npos ? text : std::string(text).replace(at, 1, std::to_string(i));
    return result;
}

std::string ContentOf(const std::string& text)
{
    const XmlDocument document = ParseXml(text);
    return document ? xmlparser_get_node_content(xmlDocGetRootElement(document.get())) : "refused";
}

TEST(XmlDocument, ReadsOtherEncodingsAndModestEntities)
{
    const std::string filler(20000, 'x');
    std::string utf16 = "\xFF\xFE";
    for (char c : "<a>" + filler + "\xE9</a>") utf16 += {c, '\0'};
    EXPECT_EQ(ContentOf(utf16), filler + "é");
    EXPECT_EQ(ContentOf("<?xml version='1.0' encoding='ISO-8859-1'?><a>" + filler + "\xE9</a>"), filler + "é");
    EXPECT_EQ(ContentOf("\xEF\xBB\xBF<a>é<![CDATA[<&>]]></a>"), "é<&>");
    EXPECT_EQ(ContentOf("<!DOCTYPE a [<!ENTITY h 'host'><!ENTITY u '//&h;/?a&amp;b'>]><a>&u; &h;</a>"),
              "//host/?a&b host");
    EXPECT_EQ(ContentOf("<a" + Numbered(" xmlns:n#='u'", 100) + Numbered(" a#=''", 100) + ">" + filler + "</a>"),
              filler);
}

TEST(XmlDocument, RefusesTextThatCostsFarMoreThanItsLength)
{
    std::string nested = "<!ENTITY e0 'ha'>", forward;
    for (int i = 1; i < 10; ++i) {
        const std::string entity =
            "<!ENTITY e" + std::to_string(i) + " '" + Numbered("&e" + std::to_string(i - 1) + ";", 10) + "'>";
        nested += entity;
        forward.insert(0, entity);
    }
    const auto document = [](const std::string& subset, const std::string& root) {
        return "<!DOCTYPE a [" + subset + "]>" + root;
    };
    const std::string page = "<!ENTITY e '" + std::string(8000, 'x') + "'>";
    const std::string cases[] = {
        document(nested, "<a>&e9;</a>"),
        document(forward + "<!ENTITY e0 'ha'>", "<a b='&e9;'/>"),
        document(page, "<a>" + Numbered("&e;", 100000) + "</a>"),
        document(page, "<a b='" + Numbered("&e;", 100000) + "'/>"),
        document("<!ENTITY e '&e;'>", "<a>&e;</a>"),
        document("<!ENTITY % p '<!-- -->'>%p;", "<a/>"),
        document("<!ATTLIST b c CDATA 'repeated'>", "<a><b/></a>"),
        document("<!ATTLIST b c (" + Numbered("v#|", 100000) + "v) #IMPLIED>", "<a/>"),
        "<a" + Numbered(" a#=''", 100000) + "/>",
        "<a>&broken <b" + Numbered(" a#=''", 100000) + "/></a>",
        "<a" + Numbered(" xmlns:n#='u'", 50000) + "/>",
        Numbered("<a>", 100000) + Numbered("</a>", 100000),
    };
    for (const std::string& text : cases) EXPECT_EQ(ParseXml(text), nullptr) << text.substr(0, 80);
}

TEST(XmlDocument, LoadsNothingEvenWhenTheHostsDefaultsAskForIt)
{
    static int loads;
    xmlSetExternalEntityLoader([](const char*, const char*, xmlParserCtxt*) -> xmlParserInput* {
        ++loads;
        return nullptr;
    });
    xmlSubstituteEntitiesDefault(1);
    xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
    xmlDoValidityCheckingDefaultValue = 1;
    xmlKeepBlanksDefault(0);

    EXPECT_EQ(ContentOf("<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>[&e;]</a>"), "[]");
    EXPECT_EQ(ContentOf("<!DOCTYPE a SYSTEM 'http://127.0.0.1:9/a.dtd'><a> <b/> </a>"), "  ");
    EXPECT_EQ(ContentOf("<!DOCTYPE a [<!ENTITY % p SYSTEM 'file:///etc/passwd'>%p;]><a/>"), "refused");
    EXPECT_EQ(loads, 0);
}

TEST(XmlDocument, ErrorsReachNeitherStandardErrorNorTheHostsHandler)
{
    const auto parseBrokenTexts = [] {
        EXPECT_EQ(ParseXml("<a><b></a>"), nullptr);
        EXPECT_EQ(ParseXml("<a>\xFF\xFF</a>"), nullptr);
        EXPECT_EQ(ParseXml("<?xml version='1.0' encoding='US-ASCII'?><a>\xFF\xFF</a>"), nullptr);
        EXPECT_EQ(ParseXml("<?xml version='1.0' encoding='Shift_JIS'?><a>\xFF\xFF</a>"), nullptr);
        EXPECT_NE(ParseXml("<undeclared:a/>"), nullptr);
    };
    testing::internal::CaptureStderr();
    parseBrokenTexts();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    int hostErrors = 0;
    xmlSetStructuredErrorFunc(&hostErrors, [](void* count, auto*) { ++*static_cast<int*>(count); });
    parseBrokenTexts();
    EXPECT_EQ(hostErrors, 0);
    xmlFreeDoc(xmlParseMemory("<a>", 3));
    EXPECT_GT(hostErrors, 0);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(XmlAttributes, AbsentGivesTheDefaultAndUnreadableGivesZero)
{
    const XmlDocument document =
        ParseXml("<a xmlns:x='u' x:spaced=' 7 ' float='1.5e6' minus='-1' big='5000000000' byte='300' loud='TRUE'/>");
    xmlNode* node = xmlDocGetRootElement(document.get());
    const auto read = [&](auto reader, const char* name, auto defaultValue) {
        decltype(defaultValue) value{};
        const bool present = reader(node, name, &value, defaultValue);
        return std::pair(present, value);
    };
    using testing::Pair;
    EXPECT_THAT(read(xmlparser_get_prop_int32, "absent", int32_t{9}), Pair(false, 9));
    EXPECT_THAT(read(xmlparser_get_prop_int64, "spaced", int64_t{9}), Pair(true, 7));
    EXPECT_THAT(read(xmlparser_get_prop_double, "float", 9.0), Pair(true, 0.0));
    EXPECT_THAT(read(xmlparser_get_prop_uint64, "minus", uint64_t{9}), Pair(true, UINT64_MAX));
    EXPECT_THAT(read(xmlparser_get_prop_uint32, "big", uint32_t{9}), Pair(true, 2147483647u));
    EXPECT_THAT(read(xmlparser_get_prop_uint8, "byte", uint8_t{9}), Pair(true, 44));
    EXPECT_THAT(read(xmlparser_get_prop_duration, "loud", int64_t{-1}), Pair(true, 0));
    EXPECT_THAT(read(xmlparser_get_prop_bool, "loud", false), Pair(true, false));
    EXPECT_THAT(read(xmlparser_get_prop_bool, "big", true), Pair(true, true));
}

TEST(XmlAttributes, JoinsAValueOfManyEntityReferences)
{
    const XmlDocument document =
        ParseXml("<!DOCTYPE a [<!ENTITY h 'host'><!ENTITY u '//&h;/&#38;#38;'>]><a empty='' v='" +
                 Numbered("&u;&lt;#", 50000) + "'/>");
    std::string value;
    EXPECT_TRUE(xmlparser_get_prop_string(xmlDocGetRootElement(document.get()), "v", value));
    EXPECT_TRUE(value == Numbered("//host/&<#", 50000)) << value.substr(0, 40);
    EXPECT_TRUE(xmlparser_get_prop_string(xmlDocGetRootElement(document.get()), "empty", value));
    EXPECT_EQ(value, "");
}

TEST(XmlPrintout, WritesLinesOfEightyCharacters)
{
    const std::pair<int, std::vector<size_t>> cases[] = {{0, {0}}, {80, {80}}, {85, {80, 5}}, {160, {80, 80, 0}}};
    for (const auto& [length, expected] : cases) {
        const testsupport::LogCapture log;
        xmlparser_printout(std::string(200, '%').c_str(), length);
        std::vector<size_t> lengths;
        for (const std::string& line : log.Lines()) lengths.push_back(std::count(line.begin(), line.end(), '%'));
        lengths.erase(lengths.begin());
        EXPECT_TRUE(log.Contains("Print xml, len : " + std::to_string(length)));
        EXPECT_EQ(lengths, expected);
    }
}

TEST(XmlPrintout, MasksPasswords)
{
    const std::string text = "<BaseURL>http://viewer:sesame@origin/</BaseURL>";
    const testsupport::LogCapture log;
    xmlparser_printout(text.c_str(), static_cast<int>(text.size()));
    EXPECT_TRUE(log.Contains("@origin/"));
    EXPECT_FALSE(log.Contains("sesame"));
}

}  // namespace
