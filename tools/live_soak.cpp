// Runs a program for N minutes and watches its memory and CPU: the resident size and the share of a core over
// each sample, then the resident size at a few marks and its slope after the warm-up. Meant for the real program
// left on its live page (scripts/live-soak.sh), where what matters is that the memory stays flat for days.
//
//   talvoro_live_soak MINUTES PROGRAM [ARGS...]
//
// TALVORO_SOAK_SAMPLE_SECONDS (60) spaces the samples, TALVORO_SOAK_WARMUP_MINUTES (2) leaves the start out of
// the slope. The program gets SIGTERM at the end; the exit code is 1 when it ended before.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Sample {
    double minute = 0;
    double rssMiB = 0;
    double cpuSeconds = 0;
};

std::optional<double> envNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

// VmRSS of /proc/PID/status, in MiB.
std::optional<double> residentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream in(line.substr(6));
            double kib = 0;
            in >> kib;
            return kib / 1024.0;
        }
    return std::nullopt;
}

// User and system time of /proc/PID/stat, in seconds. The command name in parentheses may hold spaces: the
// fields are counted after its closing parenthesis.
std::optional<double> cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream in(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    double utime = 0;
    double stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            utime = std::strtod(field.c_str(), nullptr);
        else if (i == 15)
            stime = std::strtod(field.c_str(), nullptr);
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The least-squares slope of the resident size over the samples from `from` minutes on, in MiB an hour.
std::optional<double> slopePerHour(const std::vector<Sample>& samples, double from)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        if (s.minute < from)
            continue;
        n += 1;
        sx += s.minute;
        sy += s.rssMiB;
        sxx += s.minute * s.minute;
        sxy += s.minute * s.rssMiB;
    }
    const double d = n * sxx - sx * sx;
    if (n < 2 || d <= 0)
        return std::nullopt;
    return (n * sxy - sx * sy) / d * 60.0;
}

// The sample nearest to the mark, if one lies within a sample's spacing of it.
const Sample* nearest(const std::vector<Sample>& samples, double minute, double spacing)
{
    const Sample* best = nullptr;
    for (const Sample& s : samples)
        if (std::abs(s.minute - minute) <= spacing / 2 + 1e-9
            && (!best || std::abs(s.minute - minute) < std::abs(best->minute - minute)))
            best = &s;
    return best;
}

bool alive(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: talvoro_live_soak MINUTES PROGRAM [ARGS...]\n");
        return 2;
    }
    char* end = nullptr;
    const double minutes = std::strtod(argv[1], &end);
    if (*end != '\0' || minutes <= 0) {
        std::fprintf(stderr, "talvoro_live_soak: MINUTES must be a positive number\n");
        return 2;
    }
    const double sampleSeconds = std::max(1.0, envNumber("TALVORO_SOAK_SAMPLE_SECONDS").value_or(60));
    const double warmup = envNumber("TALVORO_SOAK_WARMUP_MINUTES").value_or(2);

    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        // The figures alone on standard output; what the program prints goes with the errors.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto minuteNow = [&] { return std::chrono::duration<double>(Clock::now() - start).count() / 60.0; };
    std::vector<Sample> samples;
    std::printf("%8s %10s %10s\n", "minute", "rss_MiB", "cpu_cores");
    std::fflush(stdout);
    bool ended = false;
    for (int i = 1;; ++i) {
        const Clock::time_point due =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i * sampleSeconds));
        while (Clock::now() < due) {
            if (!alive(pid)) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (ended)
            break;
        const std::optional<double> rss = residentMiB(pid);
        const std::optional<double> cpu = cpuSeconds(pid);
        if (!rss || !cpu) {
            ended = true;
            break;
        }
        const Sample s{minuteNow(), *rss, *cpu};
        const double lastCpu = samples.empty() ? 0 : samples.back().cpuSeconds;
        const double lastMinute = samples.empty() ? 0 : samples.back().minute;
        samples.push_back(s);
        std::printf("%8.2f %10.1f %10.4f\n", s.minute, s.rssMiB, (s.cpuSeconds - lastCpu) / ((s.minute - lastMinute) * 60));
        std::fflush(stdout);
        if (s.minute >= minutes - 1e-9)
            break;
    }
    if (!ended) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    std::printf("\n");
    if (ended)
        std::printf("the program ended after %.2f minutes\n", minuteNow());
    const double spacing = sampleSeconds / 60.0;
    for (const double mark : {2.0, 10.0, 30.0, 60.0, 120.0, 240.0, 480.0, 1440.0}) {
        if (const Sample* s = nearest(samples, mark, spacing))
            std::printf("rss at minute %-6g %8.1f MiB\n", mark, s->rssMiB);
    }
    if (!samples.empty()) {
        const Sample& last = samples.back();
        std::printf("rss at the end (%.1f) %8.1f MiB\n", last.minute, last.rssMiB);
        std::printf("cpu over the run     %8.4f of a core\n", last.cpuSeconds / (last.minute * 60));
    }
    if (const std::optional<double> slope = slopePerHour(samples, warmup))
        std::printf("rss slope after minute %g: %+.2f MiB an hour\n", warmup, *slope);
    else
        std::printf("rss slope: too few samples after minute %g\n", warmup);
    // A warm-up longer than the one given still shows as a slope that falls from the whole run to its second half.
    if (!samples.empty()) {
        const double half = std::max(warmup, samples.back().minute / 2);
        if (const std::optional<double> slope = slopePerHour(samples, half); slope && half > warmup)
            std::printf("rss slope after minute %.1f: %+.2f MiB an hour\n", half, *slope);
    }
    return ended ? 1 : 0;
}
