// How many processors this process may really use: the CPUs of its affinity mask (taskset, a
// batch scheduler's binding) and the CPU quota of its control group (a container's or a job's
// limit), not the machine's count. Starting more workers than that only makes them take turns.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app::sim {

// The processors a cgroup v2 "cpu.max" text ("QUOTA PERIOD", "max PERIOD") allows, rounded up:
// "150000 100000" is 2. Nothing for no limit or a text that is not one.
std::optional<int> CpuMaxLimit(std::string_view text);

// The tightest cpu.max limit on the way from the process's cgroup v2 group up to the root of the
// hierarchy mounted at `cgroupRoot`; `procSelfCgroup` is the text of /proc/self/cgroup (its
// "0::PATH" line names the group). Nothing when no group on the way sets a limit.
std::optional<int> CgroupCpuLimit(std::string_view procSelfCgroup,
                                  const std::filesystem::path& cgroupRoot);

// The smaller of the affinity mask's CPU count and this process's cgroup quota; at least 1.
int UsableCpus();

}  // namespace app::sim
