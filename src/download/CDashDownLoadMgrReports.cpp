// DVB-DASH error reports to the server, and the repeat of a failed request that tells the host what went wrong.
#include "download/CDashDownLoadMgr.h"
#include "download/RetryPolicy.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// A debug request's tag is its error detail followed by one of these.
constexpr std::string_view kLazyTag = "elazy";
constexpr std::string_view kUrgentTag = "nlazy";

constexpr std::string_view kWoffMark = "wOFF";

const char* ConnectionErrorCode(int code)
{
    switch (code) {
    case kErrHostNotResolved:
        return kDvbDnsFailure;
    case kErrConnectFail:
        return kDvbHostUnreachable;
    case kErrRecv:
        return kDvbConnectionFailure;
    default:
        return nullptr;
    }
}

std::string DescribeRequest(const UnitObject& unit, ICurl& curl)
{
    std::string text = "GET " + unit.url + " HTTP/1.1\r\nHOST :" + curl.get_host_ip() +
                       "\r\nUser-Agent: " + curl.get_user_agent() +
                       "\r\nAccept: */*\r\nAccept-Encoding: deflate, gzip\r\n";
    const auto addLine = [&text](const char* label, const std::string& value) {
        if (!value.empty()) text += label + value + "\r\n";
    };
    addLine("Range: bytes=", unit.debugRange);
    addLine("Cookie: ", curl.get_cookie());
    addLine("Proxy info ", curl.get_proxy());
    return text;
}

}  // namespace

void CDashDownLoadMgr::report(const std::string& errorCode, const std::string& url, const std::string& ipAddress,
                              const std::string& serviceLocation)
{
    m_pReportingHandler->reportingAnEvent({kReportTypeError, errorCode, url, ipAddress, serviceLocation});
}

void CDashDownLoadMgr::reportSegment(const std::string& errorCode, const Completion& done)
{
    report(errorCode, done.segment->segmenturl, done.unit.primaryIp,
           BaseURLType::getChosenServiceLocation(done.segment->baseUrls));
}

void CDashDownLoadMgr::reportConnectionFailure(const Completion& done)
{
    const char* errorCode = ConnectionErrorCode(done.unit.code);
    if (!errorCode) return;

    if (done.segment) {
        report(errorCode, done.segment->segmenturl, m_pCurl->get_dest_ip(),
               BaseURLType::getChosenServiceLocation(done.segment->baseUrls));
    } else {
        const bool namesFont = done.id == ID_DVB_FONT && done.unit.code == kErrConnectFail;
        report(errorCode, namesFont ? done.unit.url : "", m_pCurl->get_dest_ip(), "");
    }
}

void CDashDownLoadMgr::sendReportingGet(const std::string& url, int reportingType)
{
    if (reportingType == kReportTypeError) {
        beginRequest(ID_DVB_REPORT, url, kReport);
    } else {
        DASH_LOG("reportingType invalid");
    }
}

// Reports and the font serve the service beside the streams: whatever becomes of them is reported at most, and the
// streams play on.
void CDashDownLoadMgr::onSideDownloadFinished(const Completion& done)
{
    const bool usable = done.id == ID_DVB_FONT ? checkFont(done) : checkReport(done);
    if (usable) OnProcessOK(done);
}

bool CDashDownLoadMgr::checkReport(const Completion& done)
{
    if (done.unit.code == kErrReportFailed) {
        DASH_LOG("DVB reporting is closed by invalid reporting url ");
        m_pReportingHandler->set_validreporturl(false);
    } else if (done.unit.code != kErrNone) {
        reportConnectionFailure(done);
        DASH_LOG("reporting url post error, do not retry");
        m_pReportingHandler->disableReporting(kReportTypeError);
        return false;
    }
    return true;
}

// Nothing is done with a font but this check, so one that failed or was cut is dropped once it has been reported.
bool CDashDownLoadMgr::checkFont(const Completion& done)
{
    const UnitObject& unit = done.unit;
    DASH_LOG("ID_DVB_FONT code[%d],httpstatus[%d]", unit.code.load(), unit.httpStatus);
    if (unit.code != kErrNone) {
        reportFontFailure(done);
        DASH_LOG("the font is dropped");
        return false;
    }

    const std::string mimeType = m_pDataHandler->checkAndGetFrontInfo("mimeType");
    DASH_LOG("curl font mimeType is [%s]", mimeType.c_str());
    if (mimeType != "application/font-woff") return true;

    const std::string mark = m_pProcessDownloadData->Document(ID_DVB_FONT)->GetString().substr(0, kWoffMark.size());
    DASH_LOG("get mark from download file is [%s]", mark.c_str());
    if (mark == kWoffMark) {
        DASH_LOG("valid Woff format font");
        return true;
    }
    DASH_LOG("invalid woff format font");
    report(kDvbCorruptFont, unit.url, m_pCurl->get_dest_ip(), "");
    sendErrorRequest(unit.url, "", "invalid woff format font", /*lazy=*/true);
    return false;
}

void CDashDownLoadMgr::reportFontFailure(const Completion& done)
{
    const UnitObject& unit = done.unit;
    if (!IsReportedFontStatus(unit.httpStatus)) return reportConnectionFailure(done);
    const std::string status = std::to_string(unit.httpStatus);
    DASH_LOG("format font download error [%s]", status.c_str());
    sendErrorRequest(unit.url, "", "format font download error [" + status + "]", /*lazy=*/true);
    report(status, unit.url, unit.primaryIp, "");
}

bool CDashDownLoadMgr::sendErrorRequest(const std::string& url, const std::string& range,
                                        const std::string& errorDetail, bool lazy)
{
    DASH_LOG("sendErrorRequest url[%s] range[%s] errorDetail[%s] is_lazy[%s]", MaskSecrets(url).c_str(), range.c_str(),
             errorDetail.c_str(), lazy ? "true" : "false");
    const CurlItemLock untilFiled(*m_pCurl);
    UnitObject* unit = nullptr;
    if (m_pCurl->BeginDownload2(m_requestKey, url, range, /*conditional=*/false, unit, /*noBandwidthSample=*/true,
                                UserDataOf(ID_ERROR_REPORT), /*timing=*/false, /*head=*/false, /*debug=*/true,
                                errorDetail + std::string(lazy ? kLazyTag : kUrgentTag)) != kErrNone)
        return false;
    m_pProcessDownloadData->Item(ID_ERROR_REPORT).set(unit, nullptr);
    return true;
}

void CDashDownLoadMgr::sendStatusErrorRequest(const Completion& done)
{
    sendErrorRequest(done.unit.url, done.segment ? done.segment->segmentRange : "",
                     "httpStatus error [" + std::to_string(done.unit.httpStatus) + "]", /*lazy=*/false);
}

void CDashDownLoadMgr::raiseCurlDebugInfo(const UnitObject* unit, const std::string& tag)
{
    if (!unit || !unit->debug) return;
    DASH_LOG("prepareCurlDebugInfo unit p[%p] url[%s]", static_cast<const void*>(unit), MaskSecrets(unit->url).c_str());

    std::string text = MaskPasswords(std::to_string(unit->speed) + "bps`" + DescribeRequest(*unit, *m_pCurl) + "`" +
                                     unit->headerText + "`" + std::to_string(unit->rawCode) + "`" +
                                     std::to_string(unit->code) + "`" + tag.substr(0, tag.size() - kLazyTag.size()));
    DASH_LOG("ready to send debug info [%s]", MaskSecrets(text).c_str());
    m_pPlayerSupport->OnEvent(EVENT_HTTP_DEBUG_INFO, EndsWith(tag, kLazyTag), 0, text.data());
}

}  // namespace dashengine
