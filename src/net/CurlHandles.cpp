#include "net/CurlHandles.h"

#include <stdexcept>

namespace Dashcommon {

CurlEasy::CurlEasy() : m_handle(curl_easy_init())
{
    if (!m_handle) throw std::runtime_error("curl_easy_init failed");
    Reset();
}

CurlEasy::~CurlEasy()
{
    curl_easy_cleanup(m_handle);
}

bool CurlEasy::Record(CURLcode result)
{
    m_lastError = result;
    return result == CURLE_OK;
}

bool CurlEasy::Perform()
{
    return Record(curl_easy_perform(m_handle));
}

void CurlEasy::Reset()
{
    curl_easy_reset(m_handle);
    // Otherwise libcurl swaps the host's SIGPIPE handler, even to clean up a handle that was never used.
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
}

bool CurlEasy::Pause()
{
    return Record(curl_easy_pause(m_handle, CURLPAUSE_ALL));
}

bool CurlEasy::Resume()
{
    return Record(curl_easy_pause(m_handle, CURLPAUSE_CONT));
}

bool CurlEasy::SetOpt(CURLoption option, const void* value)
{
    return Record(curl_easy_setopt(m_handle, option, value));
}

bool CurlEasy::SetOpt(CURLoption option, long value)
{
    return Record(curl_easy_setopt(m_handle, option, value));
}

bool CurlEasy::GetInfo(CURLINFO info, void* value)
{
    return Record(curl_easy_getinfo(m_handle, info, value));
}

CurlMulti::CurlMulti()
{
    CurlEasy quiet;
    m_handle = curl_multi_init();
    if (!m_handle) throw std::runtime_error("curl_multi_init failed");
    // libcurl takes CURLOPT_NOSIGNAL for its own clean-up from the last handle that was added.
    AddHandle(quiet);
    RemoveHandle(quiet);
}

CurlMulti::~CurlMulti()
{
    curl_multi_cleanup(m_handle);
}

bool CurlMulti::Record(CURLMcode result)
{
    m_lastError = result;
    return result == CURLM_OK;
}

bool CurlMulti::AddHandle(ICurlEasy& easy)
{
    return Record(curl_multi_add_handle(m_handle, easy.GetHandle()));
}

bool CurlMulti::RemoveHandle(ICurlEasy& easy)
{
    return Record(curl_multi_remove_handle(m_handle, easy.GetHandle()));
}

bool CurlMulti::Perform(int& running)
{
    Record(curl_multi_perform(m_handle, &running));
    return m_lastError == CURLM_CALL_MULTI_PERFORM;
}

bool CurlMulti::Poll(int timeoutMs)
{
    return Record(curl_multi_poll(m_handle, nullptr, 0, timeoutMs, nullptr));
}

void CurlMulti::Wakeup()
{
    curl_multi_wakeup(m_handle);
}

bool CurlMulti::InfoRead(int& inQueue, CurlMsg& out)
{
    const CURLMsg* message = curl_multi_info_read(m_handle, &inQueue);
    if (!message || message->msg != CURLMSG_DONE) return false;

    out = {message->msg, nullptr, message->data.result, message->easy_handle};
    curl_easy_getinfo(out.easy, CURLINFO_PRIVATE, &out.unit);
    curl_easy_getinfo(out.easy, CURLINFO_PRIMARY_IP, &out.primaryIp);
    curl_easy_getinfo(out.easy, CURLINFO_LOCAL_IP, &out.localIp);
    return true;
}

}  // namespace Dashcommon
