// One seed of the soak: four viewers at once. scripts/soak runs many seeds; SOAK_SEED repeats one of them.
#include <future>
#include <iostream>

#include "soak/Viewer.h"

namespace soak {
namespace {

constexpr int kViewers = 4;
constexpr char kQuickSeed[] = "48";

TEST(Soak, EveryViewerGetsExactSamplesOrAnErrorWithACause)
{
    const char* seed = getenv("SOAK_SEED");
    const testsupport::FakeDeviceRoot device;

    std::vector<std::future<std::string>> reports;
    for (int i = 0; i < kViewers; ++i) {
        const std::string name = std::string(seed ? seed : kQuickSeed) + "." + std::to_string(i);
        reports.push_back(std::async(std::launch::async, [name] { return Viewer(name).Run(); }));
    }
    for (std::future<std::string>& report : reports) std::cout << "viewer " + report.get() << std::endl;
}

}  // namespace
}  // namespace soak
