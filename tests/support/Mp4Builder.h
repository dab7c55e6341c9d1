// Small hand-made fragmented MP4: structurally valid, with any bytes for samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Mp4Boxes.h"

namespace testsupport {

std::string VideoSampleEntry(std::string_view type = "avc1", const std::string& children = Box("avcC", "config"));
std::string AudioSampleEntry(std::string_view type = "mp4a", const std::string& children = {}, uint16_t channels = 2,
                             uint16_t sampleRate = 48000);

struct TrackSpec {
    std::string handler = "vide";  // "vide", "soun", "subt" or "text"
    std::vector<std::string> sampleEntries = {VideoSampleEntry()};
    uint32_t id = 1;
    uint32_t timescale = 1000;
    uint32_t defaultSampleDuration = 40;
    std::string stblExtra = {};  // further children of the 'stbl', after the 'stsd'
};

std::string Trak(const TrackSpec& track);
std::string Trex(const TrackSpec& track);

// 'ftyp' and 'moov', with extra children such as 'pssh' boxes at the end of the 'moov'.
std::string InitSegment(const TrackSpec& track = {}, const std::string& moovExtra = {});

struct FragmentSpec {
    std::vector<std::string> samples = {"first sample", "second"};
    uint64_t decodeTime = 0;
    uint32_t trackId = 1;
    uint32_t sampleDescriptionIndex = 1;
    std::string moofExtra = {};  // further children of the 'moof'
    std::string trafExtra = {};  // and of its 'traf', after the 'trun'
};

// 'moof' and 'mdat'. The samples last the track's default duration.
std::string Fragment(const FragmentSpec& fragment = {});

// Version 1 when there are key ids, of 16 bytes each.
std::string Pssh(const std::string& systemId, const std::string& data, const std::vector<std::string>& keyIds = {});

// As a manifest carries such a box.
std::string Base64(const std::string& bytes);

inline const std::string kPlayReadySystemId = FromHex("9a04f079-9840-4286-ab92-e65be0885f95");
inline const std::string kWidevineSystemId = FromHex("edef8ba9-79d6-4ace-a3c8-27dcd51d21ed");
inline const std::string kMarlinSystemId = FromHex("5e629af5-38da-4063-8977-97ffbd9902d4");

struct EmsgSpec {
    std::string scheme;
    std::string value;
    std::string data;
    uint32_t timescale = 1000;
    uint64_t time = 0;  // version 0: from the segment's start; version 1: on the media timeline
    uint32_t duration = 0;
    uint32_t id = 0;
    uint8_t version = 0;
};

std::string Emsg(const EmsgSpec& message);

// The wall-clock time counts from 1970.
std::string Prft(int64_t wallClockSec, uint64_t mediaTime = 0);

struct SidxReference {
    uint32_t size = 0;
    uint32_t duration = 0;
};

std::string Sidx(uint32_t timescale, const std::vector<SidxReference>& references, uint32_t earliestTime = 0);

}  // namespace testsupport
