// Recording keeps up with real time: the test sources at the camera's format
// (1280 x 720, 15 frames a second, sound at 16 kHz) for a stretch of real
// time (60 s; JYX_CAMERA_BENCH_SECONDS changes it), the window's part played
// by taking every frame offered, as the preview does.
//   Preview  the live picture alone: the baseline;
//   Record   the live picture and the ASF recording with sound.
// Counters: frames from the camera (video_s: as seconds of video, which
// against the real time shows whether the sources kept pace), frames the
// window took, frames that reached the encoder, frames dropped between camera
// and encoder (target 0), and the process's CPU seconds per second of video;
// after the runs, Record's CPU and real time per second of video / Preview's.
#include "devices/CCapture.h"
#include "devices/CameraMedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Seconds() {
    const char* s = std::getenv("JYX_CAMERA_BENCH_SECONDS");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 60;
}

std::map<std::string, double> g_cpuPerVideoSecond;
std::map<std::string, double> g_realPerVideoSecond;

void Run(benchmark::State& state, bool record) {
    const char* name = record ? "Record" : "Preview";
    QTemporaryDir dir;
    CameraSettings sources;
    sources.video.element = QStringLiteral("videotestsrc");
    sources.audio.element = QStringLiteral("audiotestsrc");
    for (auto _ : state) {
        CCapture camera(sources);
        int shown = 0;
        QObject::connect(&camera, &CCapture::frameReady, [&] {
            if (!camera.latestFrame().isNull())
                ++shown;
        });
        const double cpu0 = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        const bool started =
            record ? camera.startRecording(dir.filePath("bench.asf")) : camera.startPreview();
        if (!started) {
            state.SkipWithError(camera.errorString().toStdString().c_str());
            return;
        }
        while (clock.elapsed() < Seconds() * 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const CaptureCounts counts = camera.counts();
        if (record && !camera.stopRecording())
            state.SkipWithError(camera.errorString().toStdString().c_str());
        camera.stop();
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double real = clock.elapsed() / 1000.0;
        const double video = double(counts.captured) / kFramesPerSecond;
        state.counters["frames"] = double(counts.captured);
        state.counters["shown"] = shown;
        state.counters["recorded"] = double(counts.recorded);
        // Frames the camera gave that never reached the encoder.
        if (record)
            state.counters["dropped"] = double(counts.captured - counts.recorded);
        state.counters["video_s"] = video;
        state.counters["cpu_s_per_video_s"] = video > 0 ? cpu / video : 0;
        g_cpuPerVideoSecond[name] = video > 0 ? cpu / video : 0;
        g_realPerVideoSecond[name] = video > 0 ? real / video : 0;
    }
}

void BM_Preview(benchmark::State& state) {
    Run(state, false);
}
void BM_Record(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_Preview)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Record)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_cpuPerVideoSecond.count("Preview") && g_cpuPerVideoSecond.count("Record") &&
        g_cpuPerVideoSecond["Preview"] > 0) {
        std::printf("Record / Preview, CPU seconds per second of video: %.2f (%.3f / %.3f)\n",
                    g_cpuPerVideoSecond["Record"] / g_cpuPerVideoSecond["Preview"],
                    g_cpuPerVideoSecond["Record"], g_cpuPerVideoSecond["Preview"]);
        std::printf("Record / Preview, real seconds per second of video: %.3f\n",
                    g_realPerVideoSecond["Record"] / g_realPerVideoSecond["Preview"]);
    }
    return 0;
}
