// Scratch folders, whole-file access and shell commands for tests. Failures throw, which fails the test.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// A fresh folder, removed with its content on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);

// Creates the folders above the file as well.
void WriteFile(const std::string& path, const std::string& content);

// How often the threads of this process that bear the name have gone to sleep (voluntary context switches), summed.
// Throws when no thread has the name.
uint64_t SleepsOfThreads(const std::string& name);

// Runs a shell command that must succeed and returns its standard output.
std::string RunCommand(const std::string& command);

}  // namespace testsupport
