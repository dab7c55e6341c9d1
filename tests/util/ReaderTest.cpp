// The readers of bytes, bits and XML, and the bit writer.
#include <gtest/gtest.h>

#include "support/Files.h"
#include "util/BoxReader.h"
#include "util/DashBitstream.h"
#include "util/DashHssXPathReader.h"

namespace {

using namespace Dashcommon;
using Bytes = std::vector<uint8_t>;

TEST(BoxReader, ReadsFieldsInOrder)
{
    const Bytes box{'m', 'o', 'o', 'v', 1, 0, 2, 3, 0x80, 0, 0, 1, 0, 0, 0, 2, 'h', 'i', 0, 0x12, 0x34, 9};
    BoxReader r(box);
    EXPECT_EQ(r.FourCC(), 0x766F6F6Du);
    const auto [version, flags] = r.FullBoxHeader();
    EXPECT_EQ(version, 1);
    EXPECT_EQ(flags, 0x203u);
    EXPECT_EQ(r.U64(), 0x8000000100000002);
    EXPECT_EQ(r.CString(), "hi");

    BoxReader part = r.Sub(2);
    EXPECT_EQ(part.U16(), 0x1234);
    EXPECT_EQ(part.U8(), 0);
    EXPECT_FALSE(part.Ok());
    EXPECT_EQ(r.Rest().AsText(), "\x09");
    EXPECT_TRUE(r.Ok());
}

TEST(BoxReader, ReadsBitsAcrossBytes)
{
    const Bytes bytes{0xFF, 0x80, 0, 0, 1, 0xA5};
    BoxReader r(bytes);
    EXPECT_TRUE(r.Flag());
    r.SkipBits(6);
    EXPECT_EQ(r.Remaining(), 5u);
    EXPECT_EQ(r.Bits(33), 0x180000001u);
    EXPECT_EQ(r.Bits(3), 5u);
    EXPECT_EQ(r.Bits(5), 5u);
    EXPECT_TRUE(r.Ok());
}

TEST(BoxReader, FailsForGoodAtTheFirstReadThatDoesNotFit)
{
    const Bytes bytes{1, 2, 3};
    void (*const misreads[])(BoxReader&) = {
        [](BoxReader& r) { r.U32(); },
        [](BoxReader& r) { r.FourCC(); },
        [](BoxReader& r) { r.Bits(25); },
        [](BoxReader& r) { r.Skip(0x100000001); },
        [](BoxReader& r) { r.CString(); },
        [](BoxReader& r) { EXPECT_FALSE(r.Sub(4).Ok()); },
        [](BoxReader& r) { r.Flag(), r.Bytes(1); },
    };
    for (const auto misread : misreads) {
        BoxReader r(bytes);
        misread(r);
        EXPECT_EQ(r.U8(), 0);
        EXPECT_EQ(r.Remaining(), 0u);
        EXPECT_FALSE(r.Ok());
    }
    EXPECT_TRUE(BoxReader(bytes).CanRead(1, 3));
    EXPECT_FALSE(BoxReader(bytes).CanRead(uint64_t{1} << 62, 4));
}

TEST(BitstreamReader, IgnoresWhatDoesNotFit)
{
    const Bytes bytes{0xAB, 0xCD, 0xE5};
    BitstreamReader reader;
    reader.Reset(bytes.data(), 3);
    unsigned field = 0;
    reader.GetBits(4, field);
    EXPECT_EQ(field, 0xAu);

    reader.GetBits(21, field);
    reader.SkipBits(21);
    reader.SkipBytes(3);
    EXPECT_EQ(field, 0xAu);

    reader.SkipBytes(1);
    reader.SkipBits(3);
    unsigned long long wide = 0;
    reader.GetBits(13, wide);
    reader.GetBits(1, wide);
    EXPECT_EQ(wide, 0x0DE5u);
}

TEST(BitstreamBuilder, KeepsUnwrittenBitsExceptInTheFirstByte)
{
    Bytes bytes{0xFF, 0xFF, 0xFF};
    BitstreamBuilder builder;
    builder.Reset(bytes.data(), 2);
    builder.AddBits(1, 1);
    EXPECT_EQ(bytes, (Bytes{0x80, 0xFF, 0xFF}));
    builder.AddBits(5, 3);
    builder.AddBits(0x24, 6);
    EXPECT_EQ(bytes, (Bytes{0xD9, 0x3F, 0xFF}));
    builder.AddBits(0, 32);
    EXPECT_EQ(bytes, (Bytes{0xD9, 0x00, 0xFF}));
}

TEST(XPathReader, AnswersTextsAndAttributes)
{
    const std::string xml = "<a><n id='x'>12</n><n>1.5</n><b><![CDATA[TRUE]]></b></a>";
    HssXPathReader reader;
    EXPECT_FALSE(reader.Load(xml.data(), xml.size()));
    ASSERT_TRUE(reader.IsLoaded());

    EXPECT_EQ(reader.GetXmlParamInt("/a/n/text()"), 12);
    EXPECT_EQ(reader.GetXmlParamFloat("/a/n[2]/text()"), 1.5);
    EXPECT_TRUE(reader.GetXmlParamBool("/a/b/text()"));
    EXPECT_EQ(reader.GetXmlParamAttr("/a/n", "id"), "x");
    EXPECT_EQ(reader.GetXmlParamAttr("/a/n", "missing"), "");
    for (const char* xpath : {"/a/n", "/a/none/text()", "count(/a)", "/a/namespace::*", "///"})
        EXPECT_EQ(reader.GetXmlParamStr(xpath), "") << xpath;
}

TEST(XPathReader, KeepsItsFirstDocumentThatParsed)
{
    const testsupport::TempDir folder;
    testsupport::WriteFile(folder / "first.xml", "<a>first</a>");
    HssXPathReader::InitLibXML();
    HssXPathReader reader;
    reader.Load("<a>", 3);
    EXPECT_FALSE(reader.IsLoaded());
    EXPECT_EQ(reader.GetXmlParamStr("/a/text()"), "");

    reader.Load((folder / "first.xml").c_str());
    EXPECT_TRUE(reader.Load("<a>second</a>", 13));
    EXPECT_EQ(reader.GetXmlParamStr("/a/text()"), "first");
    reader.Free();
    EXPECT_EQ(reader.GetDocument(), nullptr);
    HssXPathReader::FreeLibXML();
}

}  // namespace
