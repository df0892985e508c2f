// The application's start as a user meets it: the real program launched with a fresh home, timed from the launch
// to its first window's first drawn frame (firstFrameMs, with the processor time the process used by then,
// firstFrameCpuMs), and the longest main-loop step from the launch until 8 s after it (longestStepMs, with the main
// thread's processor time in it, longestStepCpuMs). The program reports both through its main-loop gap report.
// Run under a display and a session bus: dbus-run-session -- xvfb-run -a build/bench/QuiverleafStartUpBench
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace StartUpBench {

constexpr double kWatchedSeconds = 8;

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Launch {
    double firstFrame = -1;  // seconds after the launch
    double firstFrameProcessor = 0;  // milliseconds
    double longestStep = 0;
    double longestStepProcessor = 0;
};

Launch launchOnce() {
    const auto home = std::filesystem::temp_directory_path() / ("quiverleaf-start-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const auto log = home / "stderr";
    const double launched = monotonicSeconds();
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            unsetenv(variable);
        }
        // Steps under 10 ms are no matter here.
        setenv("QUIVERLEAF_MAIN_LOOP_GAPS", "10", 1);
        if (!freopen(log.c_str(), "w", stderr)) _exit(127);
        execl(QUIVERLEAF_PROGRAM, QUIVERLEAF_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    while (monotonicSeconds() - launched < kWatchedSeconds) usleep(20000);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

    Launch result;
    std::ifstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        double gap = 0, at = 0, processor = 0;
        if (std::sscanf(line.c_str(), "main-loop-gap %lf ms ending at %lf s, %lf ms", &gap, &at, &processor) == 3) {
            if (at - launched <= kWatchedSeconds && gap > result.longestStep) {
                result.longestStep = gap;
                result.longestStepProcessor = processor;
            }
        } else if (std::sscanf(line.c_str(), "main-loop-mark first-frame at %lf s, %lf ms", &at, &processor) == 2) {
            result.firstFrame = at - launched;
            result.firstFrameProcessor = processor;
        }
    }
    std::filesystem::remove_all(home);
    return result;
}

void BM_StartUp(benchmark::State& state) {
    Launch worst;
    double firstFrames = 0, firstFrameProcessors = 0;
    for (auto _ : state) {
        const auto launch = launchOnce();
        if (launch.firstFrame < 0) {
            state.SkipWithError("no frame drawn: run under a display and a session bus");
            return;
        }
        state.SetIterationTime(launch.firstFrame);
        firstFrames += launch.firstFrame * 1000;
        firstFrameProcessors += launch.firstFrameProcessor;
        if (launch.longestStep > worst.longestStep) worst = launch;
        if (std::getenv("QUIVERLEAF_BENCH_STEPS")) {
            std::fprintf(stderr, "first frame %.0f ms (%.0f ms processor), longest step %.0f ms (%.0f ms processor)\n",
                         launch.firstFrame * 1000, launch.firstFrameProcessor, launch.longestStep,
                         launch.longestStepProcessor);
        }
    }
    const auto launches = static_cast<double>(state.iterations());
    state.counters["firstFrameMs"] = firstFrames / launches;
    state.counters["firstFrameCpuMs"] = firstFrameProcessors / launches;
    state.counters["longestStepMs"] = worst.longestStep;
    state.counters["longestStepCpuMs"] = worst.longestStepProcessor;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace StartUpBench

BENCHMARK_MAIN();
