// The cookies of one transport, and the file through which they outlive it and reach other engines.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "net/CurlHandles.h"

namespace Dashcommon {

// All requests share one store in memory. The file lies in a public folder, so libcurl is never given its name: it is
// read and written here, and only while it is a plain file of our own.
class CookieJar {
public:
    CookieJar();  // throws when libcurl gives no handle

    // The value of CURLOPT_SHARE. The jar must outlive the handles that it is given to.
    CURLSH* Share() const { return m_share.get(); }

    // Takes in what others have written to the file. Another path than before starts from an empty store.
    void Load(const std::string& path);
    // Writes the file that was last loaded, if it lacks anything.
    void Save();

private:
    using Lines = std::set<std::string>;  // one cookie each, in the Netscape format

    bool MergeFile();
    Lines Stored();

    std::unique_ptr<CURLSH, decltype(&curl_share_cleanup)> m_share;
    CurlEasy m_access;  // libcurl reaches a shared store only through an easy handle
    std::string m_path;
    Lines m_inFile;
};

}  // namespace Dashcommon
