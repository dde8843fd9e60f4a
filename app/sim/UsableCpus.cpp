/*
 * Works out a worker count by taking the affinity mask's CPU count and lowering it to the control
 * group's quota where one is found. UsableCpus finds the cgroup v2 mount, then CgroupCpuLimit
 * walks from the process's group to the root and keeps the smallest limit. Whatever can't be read
 * counts as no limit.
 */
#include "app/sim/UsableCpus.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/FromChars.h"

namespace app::sim {

namespace {

// A file that can't be opened gives an empty text, which CpuMaxLimit treats as no limit.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where the unified (v2) hierarchy is mounted: /sys/fs/cgroup on a v2-only system,
// /sys/fs/cgroup/unified on a hybrid one; from /proc/self/mountinfo.
std::optional<std::filesystem::path> UnifiedMount() {
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    // "... MOUNTPOINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPER": the type follows " - ".
    const size_t dash = line.find(" - ");
    // The trailing space makes the type match exactly.
    if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0) continue;
    // The mount point is the fifth field.
    std::istringstream fields(line.substr(0, dash));
    std::string field, mountPoint;
    for (int i = 0; i < 5 && fields >> field; ++i)
      if (i == 4) mountPoint = field;
    if (!mountPoint.empty()) return std::filesystem::path(mountPoint);
  }
  return std::nullopt;
}

int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  // The fallback when the mask can't be read; hardware_concurrency may return 0 for unknown.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

std::optional<int> CpuMaxLimit(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string quotaText, periodText;
  if (!(in >> quotaText >> periodText) || quotaText == "max") return std::nullopt;
  long long quota = 0, period = 0;
  auto parse = [](const std::string& t, long long& out) {
    const auto [ptr, ec] = engine::FromChars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && ptr == t.data() + t.size();
  };
  if (!parse(quotaText, quota) || !parse(periodText, period) || quota <= 0 || period <= 0)
    return std::nullopt;
  // Half a CPU, "50000 100000", still counts as 1.
  return static_cast<int>(std::max(1LL, (quota + period - 1) / period));
}

std::optional<int> CgroupCpuLimit(std::string_view procSelfCgroup,
                                  const std::filesystem::path& cgroupRoot) {
  std::istringstream in{std::string(procSelfCgroup)};
  std::string group;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("0::", 0) == 0) group = line.substr(3);
  if (group.empty() || group.front() != '/') return std::nullopt;
  std::optional<int> limit;
  // A parent's limit holds for every group below it.
  for (std::filesystem::path at = std::filesystem::path(group).lexically_normal();;
       at = at.parent_path()) {
    // The relative path is needed because joining an absolute one would discard cgroupRoot. For
    // "/a/b" the files read are a/b/cpu.max, a/cpu.max and cpu.max.
    const std::filesystem::path file = cgroupRoot / at.relative_path() / "cpu.max";
    if (const std::optional<int> here = CpuMaxLimit(ReadText(file)))
      limit = limit ? std::min(*limit, *here) : *here;
    if (at == at.parent_path() || at.relative_path().empty()) break;
  }
  return limit;
}

int UsableCpus() {
  int cpus = AffinityCpus();
  if (const std::optional<std::filesystem::path> mount = UnifiedMount())
    if (const std::optional<int> quota = CgroupCpuLimit(ReadText("/proc/self/cgroup"), *mount))
      cpus = std::min(cpus, *quota);
  return std::max(1, cpus);
}

}  // namespace app::sim
