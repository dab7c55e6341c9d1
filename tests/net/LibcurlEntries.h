// Counts the threads that are inside libcurl at once, through the calls that act on the transport's handles.
#pragma once

namespace nettest {

class LibcurlEntries {
public:
    LibcurlEntries();  // starts counting afresh
    static int MostThreadsAtOnce();
};

}  // namespace nettest
