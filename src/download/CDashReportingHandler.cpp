/*
 * Decides from the manifest's metrics whether this player reports DVB errors, and sends each
 * accepted error event as a GET request with its details in the query. init has to come first,
 * since it supplies the sender and the reporting URL that reportingAnEvent uses.
 */
#include "download/CDashReportingHandler.h"

#include <cstdlib>

#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashUrlUtil.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

constexpr unsigned kProbabilityScale = 1000;

// Only the first descriptor of the first Metrics element counts.
const MpdDescriptorType* FindDvbReporting(const MpdMetricsType& metrics)
{
    if (metrics.m_metrics != "DVBErrors" || metrics.m_reportings.empty()) return nullptr;
    const MpdDescriptorType& reporting = metrics.m_reportings.front();
    const bool usable = reporting.m_schemeIdUri == "urn:dvb:dash:reporting:2014" && reporting.m_value == "1" &&
                        reporting.m_probability != 0 && !reporting.m_reportingUrl.empty();
    // Points into the caller's metrics, so init copies the URL it needs to keep.
    return usable ? &reporting : nullptr;
}

}  // namespace

void CDashReportingHandler::init(const std::vector<MpdMetricsType>& metrics, IReportSender* sender)
{
    if (metrics.empty()) return;
    m_sender = sender;
    m_validReportUrl = true;

    const MpdDescriptorType* reporting = FindDvbReporting(metrics.front());
    if (!reporting) return;
    DASH_LOG("m_probability   %u", reporting->m_probability);

    auto seed = static_cast<unsigned>(has_getTime() / kMsPerSecond);
    // The draw lies between 0 and 999, so a probability of 1000 always passes. rand_r keeps its
    // state in the local seed and leaves the sequence of rand alone.
    if (static_cast<unsigned>(rand_r(&seed)) % kProbabilityScale <= reporting->m_probability) {
        m_enabled = true;
        m_reportingUrl = reporting->m_reportingUrl;
        DASH_LOG("a DVB DASH reporting player");
    }
    // Set for a usable descriptor even when the draw has not picked this player; m_enabled tells
    // the two cases apart.
    m_dvbReporting = true;
}

void CDashReportingHandler::reportingAnEvent(const ReportingEvent& event)
{
    // m_enabled implies that init has stored a reporting URL and a sender.
    if (event.type != kReportTypeError || !m_validReportUrl || !m_enabled) return;

    const std::string url = generateUrl(event);
    DASH_LOG("reporting %s", MaskSecrets(url).c_str());
    m_sender->sendReportingGet(url, kReportTypeError);
    m_lastErrorCode = event.errorCode;
    if (event.errorCode == kDvbBecameReportingPlayer) m_s00Reported = true;
}

std::string CDashReportingHandler::generateUrl(const ReportingEvent& event) const
{
    if (event.type != kReportTypeError) return "";

    // A password in either URL is nothing for the reporting server, and could not be masked once it is encoded.
    return m_reportingUrl + "?mpdurl=" + urlEncode(MaskSecrets(m_mpdUrl)) + "&errorcode=" + urlEncode(event.errorCode) +
           "&terror=" + getServerTimeISOFmt() + "&url=" + urlEncode(MaskSecrets(event.url)) +
           "&ipaddress=" + urlEncode(event.ipAddress) + "&servicelocation=" + urlEncode(event.serviceLocation);
}

void CDashReportingHandler::set_validreporturl(bool valid)
{
    // m_enabled and the URL survive a switch-off, so passing true later takes up reporting again
    // without a new draw.
    m_validReportUrl = valid;
    if (!valid) DASH_LOG("trun off CDashReportingHandler");
}

}  // namespace dashengine
