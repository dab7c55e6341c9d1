/*
 * File, process and thread helpers that turn failures into std::runtime_error or the standard
 * library's own exceptions. They keep no shared state; only a TempDir owns something, its folder
 * on disk.
 */
#include "support/Files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace testsupport {

TempDir::TempDir() : m_path(std::filesystem::temp_directory_path() / "dashengine-XXXXXX")
{
    // mkdtemp() writes the final name over the X's in place, so m_path then holds the real folder.
    if (!mkdtemp(m_path.data())) throw std::runtime_error("cannot create " + m_path);
}

TempDir::~TempDir()
{
    // With an error code remove_all() reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

uint64_t SleepsOfThreads(const std::string& name)
{
    constexpr std::string_view kField = "voluntary_ctxt_switches:";
    uint64_t sleeps = 0;
    bool found = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        // A thread that ends during the scan has no readable name any more and is skipped.
        if (!std::getline(comm, threadName) || threadName != name) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(kField, 0) == 0) sleeps += std::stoull(line.substr(kField.size()));
        found = true;
    }
    if (!found) throw std::runtime_error("no thread is named " + name);
    return sleeps;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    // A bare name such as "a.txt" has an empty parent; absolute() gives it the current folder.
    std::filesystem::create_directories(std::filesystem::absolute(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    // Flushed before the check, as a full disk may show only when the buffer is written.
    if (!(file << content).flush()) throw std::runtime_error("cannot write " + path);
}

std::string RunCommand(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string output;
    char chunk[4096];
    while (const size_t size = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, size);
    // Reached after the output has been read to its end, so the command cannot hang on a full
    // pipe. pclose() waits for it and yields its exit status.
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return output;
}

}  // namespace testsupport
