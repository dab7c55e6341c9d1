#include "net/CookieJar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "util/DashLog.h"

namespace Dashcommon {
namespace {

constexpr char kFileHeading[] = "# Netscape HTTP Cookie File\n";
constexpr off_t kMaxFileBytes = 1024 * 1024;
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

class File {
public:
    explicit File(int descriptor) : m_descriptor(descriptor) {}
    ~File()
    {
        if (IsOpen()) close(m_descriptor);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }

private:
    const int m_descriptor;
};

// Empty text for a file that does not exist yet; nothing for one that must not be used.
std::optional<std::string> ReadOwnFile(const std::string& path)
{
    const File file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;

    struct stat status {};
    if (fstat(file.Descriptor(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || status.st_nlink > 1) return std::nullopt;
    if ((status.st_mode & ALLPERMS) != kOwnerOnly && fchmod(file.Descriptor(), kOwnerOnly) != 0) return std::nullopt;
    if (status.st_size > kMaxFileBytes) return "";

    std::string text(static_cast<size_t>(status.st_size), '\0');
    if (read(file.Descriptor(), text.data(), text.size()) != status.st_size) return std::nullopt;
    return text;
}

// By way of a new file, which is the owner's alone, so that another engine never reads half of it.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".XXXXXX";
    const File file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.IsOpen()) return false;

    const bool written = write(file.Descriptor(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

}  // namespace

CookieJar::CookieJar() : m_share(curl_share_init(), curl_share_cleanup)
{
    if (!m_share) throw std::runtime_error("curl_share_init failed");
    curl_share_setopt(Share(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    m_access.SetOpt(CURLOPT_SHARE, Share());
}

void CookieJar::Load(const std::string& path)
{
    if (path != m_path) {
        m_access.SetOpt(CURLOPT_COOKIELIST, "ALL");
        m_inFile.clear();
        m_path = path;
    }
    MergeFile();
}

void CookieJar::Save()
{
    if (m_path.empty() || !MergeFile()) return;
    Lines stored = Stored();
    if (stored == m_inFile) return;

    std::string text = kFileHeading;
    for (const std::string& line : stored) text += line + '\n';
    if (ReplaceFile(m_path, text)) m_inFile = std::move(stored);
}

bool CookieJar::MergeFile()
{
    const std::optional<std::string> text = ReadOwnFile(m_path);
    if (!text) {
        DASH_LOG("cookie file %s is not a plain file of this user, not used", m_path.c_str());
        return false;
    }

    Lines lines;
    std::istringstream stream(*text);
    for (std::string line; std::getline(stream, line);) {
        if (line.find('\t') == std::string::npos) continue;
        // A line seen before may since have been overruled by a response, and must not come back.
        if (m_inFile.count(line) == 0) m_access.SetOpt(CURLOPT_COOKIELIST, line.c_str());
        lines.insert(line);
    }
    m_inFile = std::move(lines);
    return true;
}

CookieJar::Lines CookieJar::Stored()
{
    curl_slist* first = nullptr;
    m_access.GetInfo(CURLINFO_COOKIELIST, &first);
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> owner(first, curl_slist_free_all);

    Lines lines;
    for (const curl_slist* node = first; node; node = node->next) lines.insert(node->data);
    return lines;
}

}  // namespace Dashcommon
