// A diagnostic copy of every byte handed to the host, made while a marker file lies on the device's USB drive.
#pragma once

#include <fstream>

#include "util/DashTypes.h"

namespace dashengine {

class DumpFiles {
public:
    // Ends the current dumps, and begins new ones if the marker is there.
    void Restart();
    void Close();

    // Does nothing for a type that is not being dumped.
    void Append(StreamType type, const char* data, unsigned size);

private:
    PerType<std::fstream> m_files;
};

}  // namespace dashengine
