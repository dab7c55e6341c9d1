#include "engine/DumpFiles.h"

#include "platform/Platform.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

constexpr char kMarkerPath[] = "/media/USBDriveA1/DASH_DUMP";
constexpr PerType<const char*> kTypeWords{{"VIDEO", "AUDIO", "SUB"}};

}  // namespace

void DumpFiles::Restart()
{
    for (size_t index = 0; index < m_files.rows.size(); ++index) {
        if (m_files.rows[index].is_open()) {
            DASH_LOG("SeekAndPlay close former dump file type[%zu]", index);
        } else {
            DASH_LOG("SeekAndPlay 1st time, no former dump file[%zu]", index);
        }
    }
    Close();

    const std::string marker = dashplatform::DevicePath(kMarkerPath);
    if (!std::ifstream(marker)) return;
    const has_date_t now = has_getDate();
    for (StreamType type : kVideoAudioText) {
        const std::string path =
            marker + FormatText("_%s_%02d_%02d_%02d.dump", kTypeWords[type], now.hours, now.minutes, now.seconds);
        DASH_LOG("perpare to dump dash engine's output in USBDriveA1 [%s]", path.c_str());
        m_files[type].open(path, std::ios::in | std::ios::out | std::ios::app | std::ios::binary);
    }
}

void DumpFiles::Close()
{
    for (std::fstream& file : m_files)
        if (file.is_open()) file.close();
}

void DumpFiles::Append(StreamType type, const char* data, unsigned size)
{
    std::fstream* file = m_files.Find(type);
    if (file && file->is_open()) file->write(data, size).flush();
}

}  // namespace dashengine
