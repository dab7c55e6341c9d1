// DVB-DASH error reporting: whether this player reports, and the URL that carries each report.
#pragma once

#include <string>
#include <vector>

#include "mpd/model/MpdDescriptorType.h"

namespace dashengine {

inline constexpr int kReportTypeError = 1;

// The DVB error codes. An HTTP failure is reported by its decimal status.
inline constexpr char kDvbBecameReportingPlayer[] = "S00";
inline constexpr char kDvbCorruptMedia[] = "M00";
inline constexpr char kDvbCorruptFont[] = "M01";
inline constexpr char kDvbDnsFailure[] = "C00";
inline constexpr char kDvbHostUnreachable[] = "C01";
inline constexpr char kDvbConnectionFailure[] = "C02";
inline constexpr char kDvbChangedBaseUrl[] = "F00";

struct ReportingEvent {
    int type = 0;
    std::string errorCode;
    std::string url;
    std::string ipAddress;
    std::string serviceLocation;
};

// The download manager, as the reporting handler sees it.
class IReportSender {
public:
    virtual void sendReportingGet(const std::string& url, int reportingType) = 0;

protected:
    ~IReportSender() = default;
};

// Takes no lock: all calls come under the data process manager's.
class CDashReportingHandler {
public:
    // Draws against the manifest's probability. A later call can switch reporting on, but never off.
    void init(const std::vector<MpdMetricsType>& metrics, IReportSender* sender);
    void setMpdUrl(const std::string& url) { m_mpdUrl = url; }

    bool isDVBReporting() const { return m_enabled && m_dvbReporting; }
    bool isDVBS00Reported() const { return m_s00Reported; }

    // Whether the last report carried this event's error code.
    bool isReported(const ReportingEvent& event) const { return event.errorCode == m_lastErrorCode; }

    // Does nothing unless this player reports.
    void reportingAnEvent(const ReportingEvent& event);
    std::string generateUrl(const ReportingEvent& event) const;

    // Both last until the next init.
    void disableReporting(int /*reportingType*/) { m_enabled = false; }
    void set_validreporturl(bool valid);

private:
    IReportSender* m_sender = nullptr;
    bool m_enabled = false;
    bool m_validReportUrl = false;
    bool m_dvbReporting = false;  // the manifest asks for reports, whatever the draw gave
    bool m_s00Reported = false;
    std::string m_mpdUrl;
    std::string m_reportingUrl;
    std::string m_lastErrorCode;
};

}  // namespace dashengine
