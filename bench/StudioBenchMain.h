#pragma once

#include <benchmark/benchmark.h>

#include "platform/ProcessEnd.h"

#include <QGuiApplication>

#include <memory>

// The main of a benchmark program that runs on one headless studio: the application object, the
// studio made once for all benchmarks (reached through current), then the benchmarks. The program
// ends the way the studio does.
template <class Studio> int runStudioBenchmarks(int argc, char** argv, Studio*& current) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    {
        QGuiApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        auto studio = std::make_unique<Studio>();
        current = studio.get();
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
        studio.reset();
        benchmark::Shutdown();
    }
    endProcess(0);
}
