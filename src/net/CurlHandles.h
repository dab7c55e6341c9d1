// Thin owners of libcurl's easy and multi handles, and the factory through which the transport gets them.
#pragma once

#include <curl/curl.h>

namespace Dashcommon {

struct UnitObject;

// The operations that answer a bool answer whether libcurl succeeded, and keep its code for GetLastError.
class ICurlEasy {
public:
    virtual ~ICurlEasy() = default;

    virtual bool Perform() = 0;
    virtual void Reset() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool GetInfoWithLong(CURLINFO info, long* value) = 0;
    virtual bool GetInfoWithDouble(CURLINFO info, double* value) = 0;
    virtual bool SetOpt(CURLoption option, const void* value) = 0;
    virtual bool SetOpt(CURLoption option, long value) = 0;
    virtual bool GetInfo(CURLINFO info, void* value) = 0;
    virtual CURLcode GetLastError() const = 0;
    virtual CURL* GetHandle() const = 0;
};

// A finished transfer. The texts belong to the easy handle.
struct CurlMsg {
    CURLMSG msg = CURLMSG_NONE;
    UnitObject* unit = nullptr;
    CURLcode result = CURLE_OK;
    CURL* easy = nullptr;
    const char* primaryIp = nullptr;
    const char* localIp = nullptr;
};

class ICurlMulti {
public:
    virtual ~ICurlMulti() = default;

    virtual bool AddHandle(ICurlEasy& easy) = 0;
    virtual bool RemoveHandle(ICurlEasy& easy) = 0;
    // True when libcurl wants to be called again at once.
    virtual bool Perform(int& running) = 0;
    // Waits for socket activity, for one of libcurl's own timers or for Wakeup.
    virtual bool Poll(int timeoutMs) = 0;
    // Ends the current Poll, or else the next. The one operation that another thread may call at any time.
    virtual void Wakeup() = 0;
    // True when `out` was filled with a finished transfer.
    virtual bool InfoRead(int& inQueue, CurlMsg& out) = 0;
    virtual CURLMcode GetLastError() const = 0;
    virtual CURLM* GetHandle() const = 0;
};

class CurlEasy final : public ICurlEasy {
public:
    CurlEasy();  // throws when libcurl gives no handle
    ~CurlEasy() override;
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    bool Perform() override;
    void Reset() override;
    bool Pause() override;
    bool Resume() override;
    bool GetInfoWithLong(CURLINFO info, long* value) override { return GetInfo(info, value); }
    bool GetInfoWithDouble(CURLINFO info, double* value) override { return GetInfo(info, value); }
    bool SetOpt(CURLoption option, const void* value) override;
    bool SetOpt(CURLoption option, long value) override;
    bool GetInfo(CURLINFO info, void* value) override;
    CURLcode GetLastError() const override { return m_lastError; }
    CURL* GetHandle() const override { return m_handle; }

private:
    bool Record(CURLcode result);

    CURL* const m_handle;
    CURLcode m_lastError = CURLE_OK;
};

class CurlMulti final : public ICurlMulti {
public:
    CurlMulti();  // throws when libcurl gives no handle
    ~CurlMulti() override;
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    bool AddHandle(ICurlEasy& easy) override;
    bool RemoveHandle(ICurlEasy& easy) override;
    bool Perform(int& running) override;
    bool Poll(int timeoutMs) override;
    void Wakeup() override;
    bool InfoRead(int& inQueue, CurlMsg& out) override;
    CURLMcode GetLastError() const override { return m_lastError; }
    CURLM* GetHandle() const override { return m_handle; }

private:
    bool Record(CURLMcode result);

    CURLM* m_handle = nullptr;
    CURLMcode m_lastError = CURLM_OK;
};

class ICurlFactory {
public:
    virtual ~ICurlFactory() = default;

    virtual ICurlEasy* CreateCurlEasy() = 0;
    virtual ICurlMulti* CreateCurlMulti() = 0;
    virtual void ReleaseCurlEasy(ICurlEasy* easy) = 0;
    virtual void ReleaseCurlMulti(ICurlMulti* multi) = 0;
};

template <typename Easy, typename Multi>
class ConcreateCurlFactory final : public ICurlFactory {
public:
    ICurlEasy* CreateCurlEasy() override { return new Easy; }
    ICurlMulti* CreateCurlMulti() override { return new Multi; }
    void ReleaseCurlEasy(ICurlEasy* easy) override { delete easy; }
    void ReleaseCurlMulti(ICurlMulti* multi) override { delete multi; }
};

// The deleter that returns a handle to the factory that made it.
struct CurlRelease {
    void operator()(ICurlEasy* easy) const { factory->ReleaseCurlEasy(easy); }
    void operator()(ICurlMulti* multi) const { factory->ReleaseCurlMulti(multi); }

    ICurlFactory* factory = nullptr;
};

}  // namespace Dashcommon
