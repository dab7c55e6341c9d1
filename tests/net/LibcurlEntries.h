// Counts the threads that are inside libcurl at once, through the calls that act on the transport's handles; and
// counts or refuses the calls that pause and continue a handle.
#pragma once

namespace nettest {

class LibcurlEntries {
public:
    LibcurlEntries();  // starts counting afresh
    static int MostThreadsAtOnce();

    static int Pauses();                     // of a handle, since the start of the process
    static void RefuseContinues(int count);  // the next so many, as libcurl would a bad handle
};

}  // namespace nettest
